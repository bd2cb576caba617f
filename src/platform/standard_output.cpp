// Standard output sent to the null device (the quiet switch) and back to what
// it was when the program started: the original descriptor is kept by dup.
#include <unistd.h>

#include <cstdio>

#include "platform/console_io.h"

namespace ruvedi::platform {

namespace {
int saved_stdout = -1;
}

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

}  // namespace ruvedi::platform
