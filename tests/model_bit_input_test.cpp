// The model decoder's bit reader (tests/support/model) against a plain model
// of the stream: its 16-bit look-ahead,
// the bytes it takes from the archive stream (never more than the next 16 bits
// need), the zero bytes it supplies after the entry's stored data, the 0xFF
// bytes past the end of the file, and the unGarble step over all of them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "archive/header_reader.h"
#include "control/options.h"
#include "support/model/bit_input.h"

namespace ruvedi::model {
namespace {

// Puts bytes behind the model's stream as the stream of one entry.
class BitInputTest : public ::testing::Test {
 protected:
  void open_entry(std::vector<uint8_t> bytes, uint32_t compressed_size, const char* password = "",
                  uint8_t modifier = 0) {
    file_bytes_ = std::move(bytes);
    model_stream = {file_bytes_.data(), file_bytes_.size(), 0};
    entry_header.compressed_size = compressed_size;
    entry_header.garbled = password[0] != '\0';
    entry_header.garble_modifier = modifier;
    std::strcpy(run_options.password, password);
    restart_ungarble();
  }
  long bytes_read() const { return static_cast<long>(model_stream.position); }

  std::vector<uint8_t> file_bytes_;
};

// Bit i of the stream an entry's reader sees: the stored bytes, then zeros.
int stream_bit(const std::vector<uint8_t>& stored, uint64_t i) {
  uint64_t byte = i / 8;
  if (byte >= stored.size()) return 0;
  return (stored[byte] >> (7 - i % 8)) & 1;
}

uint16_t expected_look_ahead(const std::vector<uint8_t>& stored, uint64_t consumed) {
  unsigned value = 0;
  for (int i = 0; i < 16; ++i) value = (value << 1) | stream_bit(stored, consumed + i);
  return static_cast<uint16_t>(value);
}

TEST_F(BitInputTest, FollowsTheStreamAndTakesOnlyTheBytesItNeeds) {
  std::mt19937 random(1234);
  for (int round = 0; round < 50; ++round) {
    std::vector<uint8_t> stored(1 + random() % 40);
    for (uint8_t& b : stored) b = static_cast<uint8_t>(random());
    // A header-like byte after the data: the reader must not take it.
    std::vector<uint8_t> file = stored;
    file.push_back(0x60);
    open_entry(file, static_cast<uint32_t>(stored.size()));

    start_bit_input();
    uint64_t consumed = 0;
    while (consumed < stored.size() * 8 + 24) {
      SCOPED_TRACE(::testing::Message() << "round " << round << ", bit " << consumed);
      ASSERT_EQ(look_ahead, expected_look_ahead(stored, consumed));
      uint64_t taken = (16 + consumed + 7) / 8;
      ASSERT_EQ(static_cast<uint64_t>(bytes_read()), std::min<uint64_t>(taken, stored.size()));
      ASSERT_EQ(entry_header.compressed_size, stored.size() - std::min<uint64_t>(taken, stored.size()));
      ASSERT_EQ(spare_count, (taken * 8 - 16 - consumed));

      unsigned count = random() % 18;  // 0..17: one past the look-ahead as well
      if (count <= 16 && random() % 2) {
        unsigned top = count == 0 ? 0 : look_ahead >> (16 - count);
        ASSERT_EQ(take_bits(count), top);
      } else {
        skip_bits(count);
      }
      consumed += count;
    }
  }
}

TEST_F(BitInputTest, StartTakesTwoBytesAndLaterBytesOnlyWhenNeeded) {
  open_entry({0xA5, 0x3C, 0xF0, 0x0F}, 4);
  start_bit_input();
  EXPECT_EQ(look_ahead, 0xA53C);
  EXPECT_EQ(spare_count, 0);
  EXPECT_EQ(bytes_read(), 2);

  EXPECT_EQ(take_bits(0), 0u);
  skip_bits(0);
  EXPECT_EQ(look_ahead, 0xA53C);
  EXPECT_EQ(bytes_read(), 2);

  EXPECT_EQ(take_bits(3), 0x5u);  // 101
  EXPECT_EQ(bytes_read(), 3);
  EXPECT_EQ(spare_count, 5);
  skip_bits(5);
  EXPECT_EQ(bytes_read(), 3);
  EXPECT_EQ(spare_count, 0);
  EXPECT_EQ(look_ahead, 0x3CF0);

  EXPECT_EQ(take_bits(16), 0x3CF0u);
  EXPECT_EQ(look_ahead, 0x0F00);  // the last stored byte, then a supplied zero byte
  EXPECT_EQ(entry_header.compressed_size, 0u);
}

TEST_F(BitInputTest, SeventeenBitsConsumeTheWholeLookAheadAndOneMore) {
  open_entry({0xFF, 0x00, 0x80, 0x40, 0x20}, 5);
  start_bit_input();
  skip_bits(17);
  // Stream from bit 17: 0x80 shifted by one, then 0x40, 0x20.
  EXPECT_EQ(look_ahead, 0x0080);
  EXPECT_EQ(bytes_read(), 5);
  EXPECT_EQ(spare_count, 7);
}

TEST_F(BitInputTest, ShortEntryIsFollowedBySuppliedZeroBytes) {
  open_entry({0xC3, 0x60, 0xEA}, 1);  // the next header follows the one stored byte
  start_bit_input();
  EXPECT_EQ(look_ahead, 0xC300);
  EXPECT_EQ(entry_header.compressed_size, 0u);
  EXPECT_EQ(bytes_read(), 1);
  skip_bits(16);
  EXPECT_EQ(look_ahead, 0);
  EXPECT_EQ(bytes_read(), 1);
}

TEST_F(BitInputTest, EndOfFileReadsAsFFBytes) {
  open_entry({0x12}, 4);
  start_bit_input();
  EXPECT_EQ(look_ahead, 0x12FF);
  EXPECT_EQ(take_bits(16), 0x12FFu);
  EXPECT_EQ(look_ahead, 0xFFFF);
  EXPECT_EQ(entry_header.compressed_size, 0u);
  skip_bits(8);  // past compressed_size: zeros again
  EXPECT_EQ(look_ahead, 0xFF00);
}

TEST_F(BitInputTest, GarbledBytesAndSuppliedZerosShareThePasswordPosition) {
  const uint8_t modifier = 0x10;
  const uint8_t key_a = static_cast<uint8_t>(modifier + 'a');
  const uint8_t key_b = static_cast<uint8_t>(modifier + 'b');
  open_entry({0x55, 0x60}, 1, "ab", modifier);
  start_bit_input();
  EXPECT_EQ(look_ahead, ((0x55 ^ key_a) << 8) | key_b);  // the supplied zero byte is keyed too
  skip_bits(8);
  EXPECT_EQ(look_ahead & 0xFF, key_a);  // the position wrapped to the first character
  EXPECT_EQ(bytes_read(), 1);

  // A new entry starts from the first character, wherever the last one stopped.
  open_entry({0x00, 0x00}, 2, "ab", modifier);
  start_bit_input();
  EXPECT_EQ(look_ahead, (key_a << 8) | key_b);
}

TEST_F(BitInputTest, UngarbleKeysCycleThroughThePasswordWithTheCarryDropped) {
  struct Case {
    const char* password;
    uint8_t modifier;
    std::vector<uint8_t> keys;  // the keys of the first bytes
  } cases[] = {
      {"x", 0, {'x', 'x', 'x'}},
      {"xy", 0xFF, {'x' - 1, 'y' - 1, 'x' - 1, 'y' - 1}},
      {"Secret-42", 0x5A, {0x53 + 0x5A, 0x65 + 0x5A, 0x63 + 0x5A}},
      {"\xF0", 0x20, {0x10, 0x10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    open_entry({}, 0, c.password, c.modifier);
    for (uint8_t key : c.keys) EXPECT_EQ(ungarble_byte(0x00), key);
    restart_ungarble();
    EXPECT_EQ(ungarble_byte(0xFF), static_cast<uint8_t>(~c.keys[0]));
  }
}

}  // namespace
}  // namespace ruvedi::model
