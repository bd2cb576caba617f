// The running program's own file and its exit. On this host the own file is
// /proc/self/exe (ruvedi-host names it on its command line instead); the
// program keeps it in DOS spelling like every other path.
#include "platform/program.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/dos_path.h"

namespace ruvedi::platform {

const char* own_file_override;

void own_program_path(char* path, size_t capacity, const char* /*first_argument*/) {
  static const char kFallback[] = "RUVEDI.EXE";
  bool found = false;
  if (own_file_override != nullptr) {
    size_t length = strlen(own_file_override);
    if (length < capacity) {
      memcpy(path, own_file_override, length + 1);
      found = true;
    }
  } else {
    ssize_t length = readlink("/proc/self/exe", path, capacity);
    if (length > 0 && static_cast<size_t>(length) < capacity) {
      path[length] = 0;
      found = true;
    }
  }
  if (!found) memcpy(path, kFallback, sizeof kFallback);
  to_dos_spelling(path);
}

void register_exit_handler(void (*handler)()) { atexit(handler); }

void exit_program(int code) { exit(code); }

}  // namespace ruvedi::platform
