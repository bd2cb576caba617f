// The input layout of decoder_diff_fuzzer: a few bytes of settings, eight
// bytes per entry, then the file the entries' data come from.
//   byte 0     bit 0 progress shown; bits 1-2 the password (kPasswords);
//              bits 3-4 the number of entries less one
//   per entry  0: bits 0-1 method (0 stored), bit 2 garbled, bit 3 passed
//                 over, bit 4 a folder; 1: garble modifier;
//              2-4: original size, 5-7: compressed size (24 bits, little-endian)
//   the rest   the file
// Original sizes are capped so that an input asks for at most about 1 MiB.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/format.h"
#include "support/differential.h"

namespace ruvedi::fuzz {

inline constexpr const char* kPasswords[4] = {"", "Secret-42", "k", "two words"};
inline constexpr uint32_t kOutputBudget = 1u << 20;

inline uint32_t three_bytes(const uint8_t* p) { return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16); }

inline test::DecoderSequence sequence_from_input(const uint8_t* data, size_t size) {
  test::DecoderSequence sequence;
  if (size < 1) return sequence;
  sequence.progress = data[0] & 1;
  sequence.password = kPasswords[(data[0] >> 1) & 3];
  size_t count = ((data[0] >> 3) & 3) + 1;
  size_t at = 1;
  uint32_t budget = kOutputBudget;
  for (size_t i = 0; i < count && at + 8 <= size; ++i, at += 8) {
    const uint8_t* e = data + at;
    test::DecodedEntry entry;
    entry.method = e[0] & 3;
    entry.garbled = e[0] & 4;
    entry.pass_over = e[0] & 8;
    entry.file_type = (e[0] & 16) ? format::kTypeDirectory : format::kTypeBinary;
    entry.garble_modifier = e[1];
    entry.original_size = three_bytes(e + 2);
    if (entry.original_size > budget) entry.original_size = budget;
    budget -= entry.original_size;
    entry.compressed_size = three_bytes(e + 5);
    sequence.entries.push_back(entry);
  }
  sequence.file.assign(data + at, data + size);
  return sequence;
}

// The settings bytes for a sequence (the inverse, for seeds).
inline std::vector<uint8_t> input_from_sequence(const test::DecoderSequence& sequence, int password_index) {
  std::vector<uint8_t> data;
  data.push_back(static_cast<uint8_t>((sequence.progress ? 1 : 0) | (password_index << 1) |
                                      ((sequence.entries.size() - 1) << 3)));
  for (const test::DecodedEntry& entry : sequence.entries) {
    data.push_back(static_cast<uint8_t>((entry.method & 3) | (entry.garbled ? 4 : 0) | (entry.pass_over ? 8 : 0) |
                                        (entry.file_type == format::kTypeDirectory ? 16 : 0)));
    data.push_back(entry.garble_modifier);
    for (uint32_t v : {entry.original_size, entry.compressed_size}) {
      for (int k = 0; k < 3; ++k) data.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
  }
  data.insert(data.end(), sequence.file.begin(), sequence.file.end());
  return data;
}

}  // namespace ruvedi::fuzz
