// Host paths given to the program (its own path, the names on its command
// line) in the DOS spelling it thinks in.
#include "platform/dos_path.h"

namespace ruvedi::platform {

void to_dos_spelling(char* path) {
  for (; *path; ++path)
    if (*path == '/') *path = '\\';
}

}  // namespace ruvedi::platform
