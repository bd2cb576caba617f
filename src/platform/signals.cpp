// Break signals only set a flag: the program acts on it at its own safe points
// (each header, each console read, each block of output), never inside stdio.
#include "platform/signals.h"

#include <csignal>

namespace ruvedi::platform {

namespace {

volatile sig_atomic_t pending_break = 0;
const int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

void record_break(int) { pending_break = 1; }

}  // namespace

void install_break_handler() {
  struct sigaction action = {};
  action.sa_handler = record_break;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // output and file calls carry on; the flag is polled
  for (int signal_number : kBreakSignals) sigaction(signal_number, &action, nullptr);
}

bool break_pending() { return pending_break != 0; }

void ignore_break_signals() {
  for (int signal_number : kBreakSignals) signal(signal_number, SIG_IGN);
}

}  // namespace ruvedi::platform
