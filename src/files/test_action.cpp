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
#include "control/options.h"
#include "files/actions.h"
#include "files/entry_data.h"

namespace ruvedi {

int test_entry() {
  if (check_garbled()) return 0;
  // No output file is open between extractions: the bytes are only checked.
  print("Testing %s\n", printable(entry_header.name));
  decode_entry_data();
  return 1;
}

int check_garbled() {
  if (!entry_header.garbled || run_options.ungarble) return 0;
  print("File is encrypted, ");
  report_skipped();
  return 1;
}

void report_skipped() {
  print("Skipped %s\n", printable(entry_header.name));
  skip_entry_data();
}

}  // namespace ruvedi
