// The console, as the fuzz targets see it: the same functions as
// platform/console_io.cpp, without the waits. Standard input is never read
// (every question meets the end of input), and the 5-second pause before
// "Bad file data" for a garbled entry returns at once, since a fuzzer meets
// that message thousands of times a second.
#include <unistd.h>

#include <cstdio>

#include "platform/console_io.h"

namespace ruvedi::platform {

namespace {
int saved_stdout = -1;
}

bool stdin_is_raw_terminal() { return false; }

int read_console_char() { return -1; }

void stdout_to_null() {
  fflush(stdout);
  saved_stdout = dup(STDOUT_FILENO);
  if (freopen("/dev/null", "w", stdout) == nullptr) return;
}

void stdout_to_console() {
  if (saved_stdout < 0) return;
  fflush(stdout);
  dup2(saved_stdout, STDOUT_FILENO);
  close(saved_stdout);
  saved_stdout = -1;
}

void flush_progress() {}

void sleep_seconds(unsigned /*seconds*/) {}

}  // namespace ruvedi::platform
