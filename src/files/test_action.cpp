// The test action: decode a selected entry and check its CRC, writing nothing;
// and the refusal of a garbled entry met without a password, which the
// extract action shares.
//
// Output of a test: "Testing NAME\n", then the decoder's byte count, progress
// and verdict. A refused entry: "File is encrypted, Skipped NAME\n", its data
// passed over with one seek.

#include "archive/header_reader.h"
#include "console/printable.h"
#include "console/print.h"
#include "files/actions.h"
#include "files/entry_data.h"

namespace ruvedi {

EntryOutcome test_entry(const DecodeSettings& settings) {
  if (check_garbled(settings) == Decision::kSkip) return EntryOutcome::kSkipped;
  // No output file is open between extractions: the bytes are only checked.
  print("Testing %s\n", printable(entry_header.name));
  return decode_entry_data(settings);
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
