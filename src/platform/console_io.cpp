// The console on a POSIX host. Standard input is read a byte at a time with
// read(2) behind ppoll(2), because ppoll returns on a signal even where reads
// would be restarted: a break while a question waits is seen at once.
#include "platform/console_io.h"

#include <termios.h>

#include <cerrno>

#include "platform/signals.h"
#include "platform/standard_output.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

constexpr int kStandardInput = 0;

}  // namespace

bool stdin_is_raw_terminal() {
  uint32_t local_modes;
  if (sys::terminal_local_modes(kStandardInput, &local_modes) != 0) return false;  // not a terminal
  return (local_modes & ICANON) == 0;
}

int read_console_char() {
  // The break signals are blocked between the test of the flag and the wait,
  // and ppoll unblocks them atomically, so a break arriving in between still
  // ends the wait instead of being noticed only after the next key.
  uint64_t original = 0;
  sys::set_signal_mask(0, &original);
  sys::set_signal_mask(original | kBreakSignalMask, nullptr);
  int result = -1;
  for (;;) {
    if (break_pending()) {
      result = -2;
      break;
    }
    int ready = sys::wait_readable(kStandardInput, original);
    if (ready == -EINTR) continue;
    if (ready < 0) break;
    unsigned char c;
    long got = sys::read(kStandardInput, &c, 1);
    if (got == 1) {
      result = c;
      break;
    }
    if (got == -EINTR || got == -EAGAIN) continue;
    break;
  }
  sys::set_signal_mask(original, nullptr);
  return result;
}

void flush_progress() {
  if (standard_output_is_terminal()) flush_standard_output();
}

void sleep_seconds(unsigned seconds) {
  // A sleep may end early on a signal; the remaining time is slept on unless a break is pending.
  while (seconds > 0 && !break_pending()) seconds = sys::sleep(seconds);
}

}  // namespace ruvedi::platform
