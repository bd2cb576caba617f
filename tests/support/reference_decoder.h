// A plain decoder of compressed entry data, written for the tests and kept
// apart from the program's own decoder, so the two can check each other and
// the compressor. It favours being obviously right over being fast: bits are
// read one at a time, codes are decoded by walking the canonical code length
// by length, and the output is one growing vector.
//
// It is also stricter than the program, because it judges what an encoder
// wrote: every code must be a complete prefix code of lengths 1..16 (or the
// single-symbol form), counts must stay within their code, a match may not
// reach back before the start of the entry nor farther than the 26624-byte
// window, and a match may not run past the original size.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ruvedi::test {

// What one block looked like, for tests that check which forms an encoder used.
struct ReferenceBlock {
  uint32_t symbol_count = 0;     // as sent: 0 means 65536
  bool pre_code_single = false;  // the code was sent in the single-symbol form
  bool literal_code_single = false;
  bool position_code_single = false;
  int longest_literal_code = 0;  // longest code length in each code
  int longest_position_code = 0;
  int longest_pre_code = 0;
  int pre_code_count = 0;      // the 5-bit count n of the pre-code
  int pre_code_zero_run = -1;  // the zero-run field after the third length, -1 if absent
  int literal_count = 0;       // the 9-bit count n of the literal/length code
  std::vector<int> zero_runs;  // every run of zero literal lengths sent by symbol 1 or 2
};

struct ReferenceResult {
  bool ok = false;
  std::string error;            // why decoding stopped, when not ok
  std::vector<uint8_t> bytes;   // the decoded bytes
  uint64_t bits_consumed = 0;   // bits taken by the codes and fields, up to the last symbol
  uint32_t unused_symbols = 0;  // symbols the last block announced but did not need
  std::vector<ReferenceBlock> blocks;
};

// Decodes original_size bytes from data. Bits past the end of data read as 0,
// as the program's bit input supplies zero bytes there.
ReferenceResult reference_decode(std::span<const uint8_t> data, uint32_t original_size);

}  // namespace ruvedi::test
