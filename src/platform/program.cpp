// The running program's own file, environment and exit.
//
// The own file is found without depending on /proc, which a bare chroot or a
// small container may lack. Its host path is kept as found, and opened as it
// is: a folder name holding '\' or a path longer than the displayed one still
// opens. With /proc the file opened is /proc/self/exe itself, which stays the
// running program even when its name has changed since the start.
#include "platform/program.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/dos_path.h"
#include "platform/standard_output.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

const char* own_file_override;

namespace {

constexpr size_t kHostPathCapacity = 4096;
const char kProcessImage[] = "/proc/self/exe";

const char* own_host_path;           // what open_own_file opens; nullptr: not found
bool from_process_image;             // own_host_path is what /proc/self/exe names
char found_path[kHostPathCapacity];  // a path found along PATH or named by /proc
void (*exit_handler)();

bool is_executable_file(const char* path) {
  sys::FileStatus status;
  return sys::status(path, &status) == 0 && S_ISREG(status.mode) && (status.mode & 0111) != 0;
}

// The first directory of PATH that holds an executable file of this name, as
// the system's own program search does it: an empty entry is the current folder.
bool search_path(const char* name) {
  const char* search = environment_value("PATH");
  if (search == nullptr) search = "/bin:/usr/bin";
  size_t name_length = strlen(name);
  for (;;) {
    const char* end = strchr(search, ':');
    size_t length = end ? static_cast<size_t>(end - search) : strlen(search);
    if (length + 1 + name_length < sizeof found_path) {
      size_t at = 0;
      if (length == 0) {
        found_path[at++] = '.';
      } else {
        memcpy(found_path, search, length);
        at = length;
      }
      found_path[at++] = '/';
      memcpy(found_path + at, name, name_length + 1);
      if (is_executable_file(found_path)) return true;
    }
    if (end == nullptr) return false;
    search = end + 1;
  }
}

void find_own_file(const char* first_argument) {
  if (own_file_override != nullptr) {
    own_host_path = own_file_override;
    return;
  }
  long length = sys::read_link(kProcessImage, found_path, sizeof found_path - 1);
  if (length > 0) {
    found_path[length] = 0;
    own_host_path = found_path;
    from_process_image = true;
    return;
  }
  if (first_argument == nullptr || *first_argument == 0) return;
  if (strchr(first_argument, '/') != nullptr) {
    own_host_path = first_argument;
    return;
  }
  if (search_path(first_argument)) own_host_path = found_path;
}

}  // namespace

void take_standard_descriptors() {
  // open takes the lowest free number: one from 3 up means 0 to 2 are taken.
  int descriptor;
  while ((descriptor = sys::open("/dev/null", O_PATH, 0)) >= 0 && descriptor < 3) {
  }
  if (descriptor >= 0) sys::close(descriptor);
}

void own_program_path(char* path, size_t capacity, const char* first_argument) {
  own_host_path = nullptr;
  from_process_image = false;
  find_own_file(first_argument);
  display_spelling(own_host_path ? own_host_path : "RUVEDI.EXE", path, capacity);
}

int open_own_file() {
  if (own_host_path == nullptr) return -1;
  int descriptor = from_process_image ? sys::open(kProcessImage, O_RDONLY, 0) : -1;
  if (descriptor < 0) descriptor = sys::open(own_host_path, O_RDONLY, 0);
  sys::FileStatus status;
  if (descriptor >= 0 && (sys::descriptor_status(descriptor, &status) != 0 || S_ISDIR(status.mode))) {
    sys::close(descriptor);  // a folder opens on Linux, but holds no archive
    return -1;
  }
  return descriptor;
}

const char* own_file_host_path() { return own_host_path; }

const char* environment_value(const char* name) {
  char** environment = sys::environment();
  if (environment == nullptr) return nullptr;
  size_t length = strlen(name);
  for (; *environment; ++environment) {
    if (strncmp(*environment, name, length) == 0 && (*environment)[length] == '=') return *environment + length + 1;
  }
  return nullptr;
}

void register_exit_handler(void (*handler)()) { exit_handler = handler; }

void exit_program(int code) {
  if (exit_handler != nullptr) exit_handler();
  flush_standard_output();
  // Text that could not be written makes the run a failed one, however it
  // ended; nothing more is printed about it (where would it go?).
  sys::exit(standard_output_failed() ? 1 : code);
}

}  // namespace ruvedi::platform
