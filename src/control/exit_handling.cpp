// Every end of the program runs exit_cleanup (registered at start-up), so the
// temporary file of an output cut short by an error, a Quit or a break is
// closed and removed, and the file it was to replace stays as it was.
#include "control/exit_handling.h"

#include "control/options.h"
#include "platform/output_file.h"
#include "platform/standard_output.h"

namespace ruvedi {

void exit_cleanup() {
  platform::output_discard();
  if (run_options.quiet) platform::stdout_to_console();
}

}  // namespace ruvedi
