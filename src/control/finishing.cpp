// The end of the pass over the archive: the work its entries left to the
// end of the run, counted as the driver counts entries.
#include "control/finishing.h"

#include "archive/header_reader.h"
#include "console/print.h"
#include "console/printable.h"
#include "control/driver.h"
#include "files/deferred.h"
#include "files/parts.h"
#include "platform/code_placement.h"

namespace ruvedi {

namespace {

// As the driver counts an entry's outcome.
void count(EntryOutcome outcome) {
  unsigned value = static_cast<unsigned>(outcome);
  if (value & 1) count_one(file_count);
  for (; value >= 2; value -= 2) count_one(error_count);
}

}  // namespace

RUVEDI_AFTER_REGION [[gnu::noinline]] void finish_run(Command command) {
  if (command == Command::List) return;
  count(give_up_unfinished_file());
  if (command == Command::Extract) finish_deferred(run_options, count);
}

}  // namespace ruvedi
