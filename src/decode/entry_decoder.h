// Decoding one entry's data (stored or compressed) into the output sink,
// with the progress display and the CRC verdict.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvedi {

extern uint8_t window[26624];

void decode_entry_data();
// The output sink: CRC always, the output file only when one is open.
void write_output(const uint8_t* bytes, size_t count);
void show_progress(uint32_t done);

}  // namespace ruvedi
