// The model decoder's decoding tables (tests/support/model) against the
// canonical codes they stand for: the layout
// of a small table, a table filled without a clearing pass, and many random
// complete codes (up to 16 bits, so trees below both table sizes), where
// every symbol's code must decode to that symbol and consume exactly its bits.
// Failures end the program, so they are covered end to end in decoder_test.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "archive/header_reader.h"
#include "support/model/bit_input.h"
#include "support/model/code_tables.h"
#include "support/stream_builder.h"

namespace ruvedi::model {
namespace {

std::vector<uint32_t> canonical_codes(const std::vector<uint8_t>& lengths) {
  return test::canonical_codes(test::Lengths(lengths.begin(), lengths.end()));
}

// A random complete code: start from two leaves of length 1 and split leaves
// until there are `used` of them, then scatter them over the symbols. Every
// other split deepens the longest leaf, so small codes reach 16 bits too.
std::vector<uint8_t> random_complete_lengths(std::mt19937& random, size_t symbols, size_t used) {
  std::vector<uint8_t> leaves{1, 1};
  while (leaves.size() < used) {
    size_t pick = random() % leaves.size();
    if (random() % 2) {
      for (size_t i = 0; i < leaves.size(); ++i) {
        if (leaves[i] < 16 && (leaves[pick] == 16 || leaves[i] > leaves[pick])) pick = i;
      }
    }
    if (leaves[pick] == 16) continue;
    ++leaves[pick];
    leaves.push_back(leaves[pick]);
  }
  std::vector<uint8_t> lengths(symbols, 0);
  std::copy(leaves.begin(), leaves.end(), lengths.begin());
  std::shuffle(lengths.begin(), lengths.end(), random);
  return lengths;
}

class CodeTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lookups consume bits; with no stored data left they are fed zero bytes
    // and the archive stream is never touched.
    entry_header.compressed_size = 0;
    entry_header.garbled = false;
  }
  // Puts bits (left-aligned in 16) at the head of the stream, zeros after them.
  static void set_stream(uint16_t bits) {
    look_ahead = bits;
    spare_bits = 0;
    spare_count = 0;
  }
};

TEST_F(CodeTablesTest, LengthsOneTwoTwoSplitTheTableInHalfAndQuarters) {
  uint8_t lengths[19] = {1, 2, 2};
  std::fill(small_code_table, small_code_table + 256, 0xBEEF);
  build_decode_table(19, lengths, 8, small_code_table, 256);
  for (unsigned i = 0; i < 256; ++i) {
    unsigned expected = i < 128 ? 0 : i < 192 ? 1 : 2;
    ASSERT_EQ(small_code_table[i], expected) << "entry " << i;
  }
}

TEST_F(CodeTablesTest, CodesWithinTheTableBitsFillEveryEntry) {
  // 4096 entries from lengths 1..12: no entry may keep its old value.
  std::mt19937 random(7);
  std::vector<uint8_t> lengths(510, 0);
  std::vector<uint8_t> leaves{1, 1};
  while (leaves.size() < 300) {
    size_t pick = random() % leaves.size();
    if (leaves[pick] == 12) continue;
    ++leaves[pick];
    leaves.push_back(leaves[pick]);
  }
  std::copy(leaves.begin(), leaves.end(), lengths.begin());
  std::fill(literal_code_table, literal_code_table + 4096, 0xBEEF);
  build_decode_table(510, lengths.data(), 12, literal_code_table, 4096);
  std::vector<uint32_t> codes = canonical_codes(lengths);
  for (unsigned s = 0; s < 300; ++s) {
    unsigned first = codes[s] << (12 - lengths[s]);
    unsigned count = 1u << (12 - lengths[s]);
    for (unsigned i = first; i < first + count; ++i) ASSERT_EQ(literal_code_table[i], s) << "entry " << i;
  }
}

TEST_F(CodeTablesTest, EverySymbolOfRandomCompleteCodesDecodes) {
  struct Shape {
    unsigned symbols;
    unsigned table_bits;
    uint16_t* table;
    uint8_t* lengths;
  } shapes[] = {
      {510, 12, literal_code_table, literal_code_lengths},
      {19, 8, small_code_table, small_code_lengths},
      {17, 8, small_code_table, small_code_lengths},
  };
  std::mt19937 random(2024);
  for (const Shape& shape : shapes) {
    for (int round = 0; round < 60; ++round) {
      size_t used = 2 + random() % (shape.symbols - 1);
      std::vector<uint8_t> lengths = random_complete_lengths(random, shape.symbols, used);
      std::copy(lengths.begin(), lengths.end(), shape.lengths);
      build_decode_table(shape.symbols, shape.lengths, shape.table_bits, shape.table, 1u << shape.table_bits);
      std::vector<uint32_t> codes = canonical_codes(lengths);
      for (unsigned s = 0; s < shape.symbols; ++s) {
        if (lengths[s] == 0) continue;
        SCOPED_TRACE(::testing::Message() << shape.symbols << " symbols, round " << round << ", symbol " << s
                                          << ", length " << int(lengths[s]));
        // The code, then arbitrary bits that must stay in the look-ahead.
        uint16_t tail = static_cast<uint16_t>(random() & ((1u << (16 - lengths[s])) - 1));
        set_stream(static_cast<uint16_t>((codes[s] << (16 - lengths[s])) | tail));
        ASSERT_EQ(lookup_code(shape.table, shape.table_bits, shape.symbols, shape.lengths), s);
        ASSERT_EQ(look_ahead, static_cast<uint16_t>(tail << lengths[s]));
      }
    }
  }
}

}  // namespace
}  // namespace ruvedi::model
