// Every end of the program runs exit_cleanup (registered at start-up), so an
// output file cut short by an error, a Quit or a break is closed and removed.
#include "control/exit_handling.h"

#include "console/print.h"
#include "control/options.h"
#include "files/output_target.h"
#include "platform/console_io.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/signals.h"
#include "platform/standard_output.h"

namespace ruvedi {

void exit_cleanup() {
  if (output_target.descriptor >= 0) {
    platform::close_file(output_target.descriptor);
    output_target.descriptor = -1;
  }
  if (output_target.path[0] != 0) {
    platform::remove_file(output_target.path);
    output_target.path[0] = 0;
  }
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
