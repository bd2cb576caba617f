// The console on a POSIX host. Standard input is read a byte at a time with
// read(2) behind poll(2), because poll returns on a signal even where reads
// would be restarted: a break while a question waits is seen at once.
#include "platform/console_io.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/signals.h"

namespace ruvedi::platform {

namespace {
int stdout_is_terminal = -1;  // unknown until the first progress display
}

bool stdin_is_raw_terminal() {
  if (!isatty(STDIN_FILENO)) return false;
  struct termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return true;  // a refused query counts as raw
  return (modes.c_lflag & ICANON) == 0;
}

int read_console_char() {
  // The break signals are blocked between the test of the flag and the wait,
  // and ppoll unblocks them atomically, so a break arriving in between still
  // ends the wait instead of being noticed only after the next key.
  sigset_t blocked, original;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGHUP);
  sigprocmask(SIG_BLOCK, &blocked, &original);
  int result = -1;
  for (;;) {
    if (break_pending()) {
      result = -2;
      break;
    }
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (ppoll(&input, 1, nullptr, &original) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    unsigned char c;
    ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got == 1) {
      result = c;
      break;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    break;
  }
  sigprocmask(SIG_SETMASK, &original, nullptr);
  return result;
}

void flush_progress() {
  if (stdout_is_terminal < 0) stdout_is_terminal = isatty(STDOUT_FILENO) ? 1 : 0;
  if (stdout_is_terminal) fflush(stdout);
}

void sleep_seconds(unsigned seconds) {
  // sleep() may end early on a signal; the remaining time is slept on unless a break is pending.
  while (seconds > 0 && !break_pending()) seconds = sleep(seconds);
}

}  // namespace ruvedi::platform
