// The running program, as the fuzz targets see it: the same functions as
// platform/program.cpp, but exit_program runs the registered exit handler and
// then jumps back to the harness (see fuzz_exit.h) instead of ending the
// process. The stub holds no destructors on its stack, so a C jump back over
// its frames is sound.
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "fuzz_exit.h"
#include "platform/dos_path.h"
#include "platform/program.h"
#include "platform/standard_output.h"

namespace ruvedi::fuzz {
jmp_buf* exit_target;
}

namespace ruvedi::platform {

const char* own_file_override;

namespace {
void (*exit_handler)();
}

void own_program_path(char* path, size_t capacity, const char* /*first_argument*/) {
  static const char kFallback[] = "RUVEDI.EXE";
  const char* source = own_file_override;
  if (source == nullptr || strlen(source) >= capacity) source = kFallback;
  memcpy(path, source, strlen(source) + 1);
  to_dos_spelling(path);
}

int open_own_file() { return -1; }  // the harness hands the archive to the reader itself

const char* environment_value(const char* name) { return getenv(name); }

void register_exit_handler(void (*handler)()) { exit_handler = handler; }

void exit_program(int code) {
  if (exit_handler != nullptr) exit_handler();
  flush_standard_output();
  if (fuzz::exit_target == nullptr) abort();
  longjmp(*fuzz::exit_target, code + 1);
}

}  // namespace ruvedi::platform
