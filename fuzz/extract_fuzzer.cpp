// libFuzzer target: extraction of one hostile archive into a sandbox folder.
//
// The process makes a fresh sandbox folder under the system's temporary folder
// and extracts every entry with its path into SANDBOX/OUT (switches x and y:
// every question answered Yes, existing files overwritten), as the program
// does for "-x -y SANDBOX/OUT/". After each input OUT is removed again.
//
// The finding this target looks for, beyond crashes, hangs and sanitizer
// reports, is a file touched outside OUT. The link wraps every call by which
// the program touches a path (open for writing, mkdir, rename, unlink; see CMakeLists.txt),
// and while the program runs, a path that does not lie below OUT, or that
// holds a ".." component, aborts before the call is made. The sandbox holds no
// symbolic links and the program makes none, so a path that passes cannot
// leave OUT.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "control/options.h"
#include "files/actions.h"
#include "fuzz_session.h"

namespace {

namespace fs = std::filesystem;

char sandbox[] = "/tmp/ruvedi-extract-fuzz-XXXXXX";
char destination[64];  // sandbox + "/OUT", as a host path
size_t destination_length;
// The wraps apply to the whole link, libFuzzer's own corpus files included,
// so paths are checked only while the program runs.
bool guarding = false;

void remove_sandbox() {
  std::error_code ignored;
  fs::remove_all(sandbox, ignored);
}

// A path the program may touch: OUT or below it, without a ".." component.
void check_path(const char* operation, const char* path) {
  if (!guarding) return;
  bool inside = strncmp(path, destination, destination_length) == 0 &&
                (path[destination_length] == '\0' || path[destination_length] == '/');
  for (const char* component = path; inside && *component;) {
    size_t length = strcspn(component, "/");
    if (length == 2 && component[0] == '.' && component[1] == '.') inside = false;
    component += length;
    if (*component == '/') ++component;
  }
  if (!inside) {
    fprintf(stderr, "%s outside the destination: \"%s\"\n", operation, path);
    abort();
  }
}

}  // namespace

extern "C" {

int __real_open(const char* path, int flags, ...);
int __real_mkdir(const char* path, mode_t mode);
int __real_rename(const char* from, const char* to);
int __real_unlink(const char* path);

int __wrap_mkdir(const char* path, mode_t mode) {
  check_path("mkdir", path);
  return __real_mkdir(path, mode);
}
// The program opens files to write them (the temporary output files), which
// must lie below OUT, and folders on the way to OUT to read their listings.
int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) check_path("open", path);
  return __real_open(path, flags, mode);
}
int __wrap_rename(const char* from, const char* to) {
  check_path("rename", from);
  check_path("rename", to);
  return __real_rename(from, to);
}
int __wrap_unlink(const char* path) {
  check_path("unlink", path);
  return __real_unlink(path);
}

int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (mkdtemp(sandbox) == nullptr) {
    perror("sandbox");
    abort();
  }
  atexit(remove_sandbox);
  snprintf(destination, sizeof destination, "%s/OUT", sandbox);
  destination_length = strlen(destination);
  ruvedi::fuzz::set_up_session(ruvedi::Command::Extract);
  ruvedi::RunOptions& o = ruvedi::run_options;
  o.with_paths = 1;
  o.explicit_extract = 1;
  o.assume_yes = 1;
  o.no_progress = 0;  // the test target runs without it, so the display is fuzzed here
  // The program's own spelling of SANDBOX/OUT/: every '/' a '\'.
  snprintf(o.destination, sizeof o.destination, "%s/", destination);
  for (char* c = o.destination; *c; ++c)
    if (*c == '/') *c = '\\';
  return 0;
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  guarding = true;
  ruvedi::fuzz::run_session(data, size, [] { return ruvedi::extract_entry(ruvedi::run_options); });
  guarding = false;
  // Only OUT may have appeared in the sandbox.
  for (const fs::directory_entry& entry : fs::directory_iterator(sandbox)) {
    if (entry.path().filename() != "OUT") {
      fprintf(stderr, "written outside the destination: %s\n", entry.path().c_str());
      abort();
    }
  }
  std::error_code error;
  fs::remove_all(fs::path(sandbox) / "OUT", error);
  if (error) {
    fprintf(stderr, "cannot empty the sandbox: %s\n", error.message().c_str());
    abort();
  }
  return 0;
}

size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  return ruvedi::fuzz::mutate_archive(data, size, max_size, seed);
}

}  // extern "C"
