// The program's CRC-32: the table, the shared register and the block update,
// against the standard check values, a plain bit-by-bit reference and the
// plain one-table CRC.
#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "archive/crc32.h"

namespace ruvedi {
namespace {

// Reference: one shift step per bit, no table.
uint32_t reference_crc(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

uint32_t program_crc(const uint8_t* bytes, size_t count) {
  crc_register = kCrcPreset;
  crc_update(bytes, count);
  return ~crc_register;
}

// Reference with the plain 256-entry table, one byte per step.
uint32_t plain_table_crc(const uint8_t* bytes, size_t count) {
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t value = i;
      for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
      t[i] = value;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF];
  return ~crc;
}

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

class Crc32 : public ::testing::Test {
 protected:
  void SetUp() override { crc_make_table(); }
};

TEST_F(Crc32, CheckValues) {
  const struct {
    std::string_view text;
    uint32_t crc;
  } cases[] = {
      {"", 0x00000000},
      {"a", 0xE8B7BE43},
      {"abc", 0x352441C2},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = bytes_of(c.text);
    EXPECT_EQ(program_crc(bytes.data(), bytes.size()), c.crc) << c.text;
  }
}

TEST_F(Crc32, TableEntriesShowThroughSingleBytes) {
  // With the register preset to 0 instead of all ones, one byte b leaves
  // exactly table entry b in the register.
  const struct {
    uint8_t index;
    uint32_t entry;
  } cases[] = {{0, 0x00000000}, {1, 0x77073096}, {128, 0xEDB88320}, {255, 0x2D02EF8D}};
  for (const auto& c : cases) {
    crc_register = 0;
    crc_update(&c.index, 1);
    EXPECT_EQ(crc_register, c.entry) << int{c.index};
  }
}

TEST_F(Crc32, CountZeroLeavesTheRegisterUnchanged) {
  const uint8_t byte = 0x5A;
  crc_register = 0x12345678;
  crc_update(&byte, 0);
  EXPECT_EQ(crc_register, 0x12345678u);
}

TEST_F(Crc32, EveryLengthAndEverySplitAgreesWithTheReference) {
  std::mt19937 random(12345);
  std::vector<uint8_t> data(300);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());

  for (size_t length = 0; length <= 40; ++length) {
    std::vector<uint8_t> span(data.begin(), data.begin() + static_cast<long>(length));
    EXPECT_EQ(program_crc(span.data(), span.size()), reference_crc(span)) << length;
  }
  // Uneven pieces, so the four-byte steps start at every alignment.
  const size_t pieces[] = {1, 2, 3, 5, 7, 4, 13, 65, 0, 200};
  crc_register = kCrcPreset;
  size_t at = 0;
  for (size_t piece : pieces) {
    crc_update(data.data() + at, piece);
    at += piece;
  }
  ASSERT_EQ(at, data.size());
  EXPECT_EQ(~crc_register, reference_crc(data));
}

// The wide steps against the plain table: every start alignment within a
// cache line, lengths from none to many words, and the register carried
// between two calls split at a random point.
TEST_F(Crc32, RandomLengthsAndAlignmentsAgreeWithThePlainTable) {
  std::mt19937 random(777);
  std::vector<uint8_t> data(70000 + 64);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  for (int round = 0; round < 2000; ++round) {
    size_t offset = random() % 64;
    size_t length = round % 10 == 0 ? random() % 70000 : random() % 600;
    const uint8_t* start = data.data() + offset;
    size_t split = length == 0 ? 0 : random() % (length + 1);
    uint32_t crc = crc32_update(kCrcPreset, start, split);
    crc = crc32_update(crc, start + split, length - split);
    ASSERT_EQ(~crc, plain_table_crc(start, length)) << "offset " << offset << ", length " << length;
  }
}

TEST_F(Crc32, LargestSingleUpdate) {
  std::vector<uint8_t> data(65535);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  EXPECT_EQ(program_crc(data.data(), data.size()), reference_crc(data));
}

}  // namespace
}  // namespace ruvedi
