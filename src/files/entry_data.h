// An entry's data through the decoder, for the test and extract actions: the
// byte count, the progress display, the verdict.
#pragma once

namespace ruvedi {

// Prints "%10ld bytes, ", decodes the current entry's data into
// the open output file (or nowhere while testing), then "OK   " or "Data error!"
// (counted in error_count). Bad data, a short stored entry and a failed write
// end the run. True when the CRC matched.
bool decode_entry_data();

}  // namespace ruvedi
