// Host paths given to the program (its own path, the names on its command
// line) in the DOS spelling it thinks in.
#include "platform/dos_path.h"

#include <cstring>

namespace ruvedi::platform {

void to_dos_spelling(char* path) {
  for (; *path; ++path)
    if (*path == '/') *path = '\\';
}

void display_spelling(const char* host_path, char* path, size_t capacity) {
  static const char kCut[] = "...";
  size_t length = strlen(host_path);
  if (length < capacity) {
    memcpy(path, host_path, length + 1);
  } else {
    size_t kept = capacity - sizeof kCut;
    memcpy(path, kCut, sizeof kCut - 1);
    memcpy(path + sizeof kCut - 1, host_path + length - kept, kept + 1);
  }
  to_dos_spelling(path);
}

}  // namespace ruvedi::platform
