// Every end of the program runs exit_cleanup (registered at start-up), so the
// temporary file of an output cut short by an error, a Quit or a break is
// closed and removed, and the file it was to replace stays as it was; a
// command that was due but not run says so, and the private folder made for
// it goes.
#include "control/exit_handling.h"

#include "control/after_extraction.h"
#include "control/options.h"
#include "platform/output_file.h"
#include "platform/standard_output.h"

namespace ruvedi {

void exit_cleanup() {
  platform::output_discard();
  finish_archive_command();
  if (run_options.quiet) platform::stdout_to_console();
}

}  // namespace ruvedi
