// Break signals only set a flag: the program acts on it at its own safe points
// (each header, each console read, each block of output), never inside output.
// A write to a closed pipe fails with EPIPE and raises SIGPIPE at once, so the
// run that lost its standard output stops at the next of those points.
#include "platform/signals.h"

#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

volatile sig_atomic_t pending_break = 0;
const int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void record_break(int) { pending_break = 1; }
void carry_on(int) {}

}  // namespace

void install_break_handler() {
  // Output and file calls carry on (restarted); the flag is polled. The
  // disposition is asked first, so an ignored signal is never caught even
  // for a moment.
  for (int signal_number : kBreakSignals)
    if (!sys::signal_is_ignored(signal_number)) sys::set_signal_handler(signal_number, record_break, true);
  // Caught by a handler that does nothing rather than ignored: a write beyond
  // the limit fails all the same (EFBIG), and a program this one starts (the
  // command after extraction) gets the default action back, as execve does
  // for caught signals and not for ignored ones.
  sys::set_signal_handler(SIGXFSZ, carry_on, true);
  // A child is waited for (platform/process.h): an ignored SIGCHLD, inherited
  // from whoever started this program, would have the kernel reap it unasked
  // and take its exit code away.
  sys::set_signal_handler(SIGCHLD, SIG_DFL, false);
}

bool break_pending() { return pending_break != 0; }

void ignore_break_signals() {
  for (int signal_number : kBreakSignals) sys::set_signal_handler(signal_number, SIG_IGN, false);
}

}  // namespace ruvedi::platform
