// A pending break ends the run: later break signals are ignored while the
// message is printed and the exit handler removes a partly written file.
#include "console/break_poll.h"

#include "console/print.h"
#include "platform/program.h"
#include "platform/signals.h"

namespace ruvedi {

void on_break() {
  platform::ignore_break_signals();
  print("\nBreak signaled!\n");
  platform::exit_program(1);
}

void poll_break() {
  if (platform::break_pending()) on_break();
}

}  // namespace ruvedi
