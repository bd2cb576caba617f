// The model decoder, the program's first one, kept for the differential
// tests: decoding one entry's data (stored or compressed) into the output sink,
// with the progress display and the CRC verdict.
#pragma once
#include <cstddef>
#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

namespace ruvedi::model {

extern uint8_t window[26624];

enum class ModelEnd { kDecoded = 0, kBadData = 1, kReadFailed = 2 };

// What the model printed and produced since these were last cleared.
extern std::string printed_text;
extern std::vector<uint8_t> written_bytes;
// Where the model's fatal exits go: back into decode_entry_data.
extern jmp_buf fatal_exit;

// Prints the byte count, decodes, prints the verdict; a fatal exit ends it early.
ModelEnd decode_entry_data();
// The output sink: the CRC and written_bytes.
void write_output(const uint8_t* bytes, size_t count);
void show_progress(uint32_t done);

}  // namespace ruvedi::model
