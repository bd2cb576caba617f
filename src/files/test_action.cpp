// The test action: decode a selected entry and check its CRC, writing nothing;
// and what the extract action shares with it: the start of each entry (a
// damaged record, the parts of a large file) and the refusal of a garbled
// entry met without a password.
//
// Output of a test: "Testing NAME\n", then the decoder's byte count, progress
// and verdict. A refused entry: "File is encrypted, Skipped NAME\n", its data
// passed over with one seek. A file in parts is tested part by part and
// counts once, when its last part is done.

#include "archive/header_reader.h"
#include "console/printable.h"
#include "console/print.h"
#include "files/actions.h"
#include "files/entry_data.h"

namespace ruvedi {

namespace {

EntryOutcome test_part(const DecodeSettings& settings, PartStep step) {
  if (step >= PartStep::kStray || check_garbled(settings) == Decision::kSkip) return EntryOutcome::kSkipped;
  // No output file is open between extractions: the bytes are only checked.
  print("Testing %s\n", printable(entry_header.name));
  return part_outcome(step, decode_entry_data(settings));
}

}  // namespace

EntryOutcome test_entry(const DecodeSettings& settings) {
  unsigned errors = 0;
  PartStep step = begin_entry(&errors);
  return with_errors(test_part(settings, step), errors);
}

PartStep begin_entry(unsigned* errors) {
  PartStep step = next_part_step(errors);
  if (entry_records.damaged) {
    print("Bad extension record for %s\n", printable(entry_header.name));
    *errors += 2;
  }
  if (step == PartStep::kStray) {
    print("Part out of sequence, ");
    *errors += 2;
  }
  if (step >= PartStep::kStray) report_skipped();
  return step;
}

// Out of line: inlined into both actions it costs the size-bound stub more.
[[gnu::noinline]] Decision check_garbled(const DecodeSettings& settings) {
  if (!entry_header.garbled || settings.ungarble) return Decision::kGoOn;
  print("File is encrypted, ");
  report_skipped();
  return Decision::kSkip;
}

void report_skipped() {
  print("Skipped %s\n", printable(entry_header.name));
  skip_entry_data();
}

}  // namespace ruvedi
