// Every end of the program runs exit_cleanup (registered at start-up), so the
// temporary file of an output cut short by an error, a Quit or a break is
// closed and removed, and the file it was to replace stays as it was.
#include "control/exit_handling.h"

#include "console/print.h"
#include "control/options.h"
#include "platform/console_io.h"
#include "platform/output_file.h"
#include "platform/program.h"
#include "platform/signals.h"
#include "platform/standard_output.h"

namespace ruvedi {

void exit_cleanup() {
  platform::output_discard();
  if (run_options.quiet) platform::stdout_to_console();
}

void on_break() {
  platform::ignore_break_signals();
  print("\nBreak signaled!\n");
  platform::exit_program(1);
}

void poll_break() {
  if (platform::break_pending()) on_break();
}

}  // namespace ruvedi
