// The archive writer: header blocks byte for byte, stored entries, the end
// marker, and the damaged blocks that tests build from good ones.
// Block: 60 EA | n(2) | basic header(n) | CRC(4) | {m(2) bytes(m) CRC(4)}* | 00 00.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/crc32.h"
#include "pack/output/archive_writer.h"
#include "support/damaged_blocks.h"
#include "support/test_support.h"

namespace ruvedi::pack {
namespace {

// Reads a little-endian 16-bit value; b.at throws on a short vector, so a block shorter than
// expected fails the test instead of reading past its end.
uint16_t word_at(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
// Low word first: bytes 8F 52 AC 1A at offset 8 give 0x1AAC528F.
uint32_t dword_at(const std::vector<uint8_t>& b, size_t at) {
  return word_at(b, at) | (static_cast<uint32_t>(word_at(b, at + 2)) << 16);
}

// With first_header_size 30 the fixed part has two bytes past the 28 fixed-field bytes, so the
// basic header is 30 + 14 (name) + 1 + 5 (comment) + 1 = 51 bytes.
HeaderFields sample_fields() {
  HeaderFields h;
  h.first_header_size = 30;
  h.archiver_version = 6;
  h.min_version = 1;
  h.host_os = 2;
  h.flags = 0x11;
  h.method = 1;
  h.file_type = 1;
  h.garble_modifier = 0x5A;
  h.timestamp = 0x1AAC528F;
  h.compressed_size = 6789;
  h.original_size = 12345;
  h.file_crc = 0x1A2B3C4D;
  h.name_offset = 4;
  h.file_mode = 0x21;
  h.name = "SUB/README.TXT";
  h.comment = "hello";
  return h;
}

// "123456789" is the standard CRC-32 check input, whose value is 0xCBF43926; an empty input gives
// 0.
TEST(Crc32Of, StandardCheckValues) {
  EXPECT_EQ(crc32_of(test::bytes_of("")), 0u);
  EXPECT_EQ(crc32_of(test::bytes_of("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32_of(test::bytes_of("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST(EncodeBasicHeader, FixedFieldsNameAndComment) {
  std::vector<uint8_t> b = encode_basic_header(sample_fields());
  // The fixed part, then the name and the comment, each followed by a NUL.
  ASSERT_EQ(b.size(), 30u + 14 + 1 + 5 + 1);
  const uint8_t bytes[8] = {30, 6, 1, 2, 0x11, 1, 1, 0x5A};
  EXPECT_EQ(0, std::memcmp(b.data(), bytes, 8));
  EXPECT_EQ(dword_at(b, 8), 0x1AAC528Fu);
  EXPECT_EQ(dword_at(b, 12), 6789u);
  EXPECT_EQ(dword_at(b, 16), 12345u);
  EXPECT_EQ(dword_at(b, 20), 0x1A2B3C4Du);
  EXPECT_EQ(word_at(b, 24), 4u);
  EXPECT_EQ(word_at(b, 26), 0x21u);
  // Bytes 28 and 29 lie between the fixed fields and first_header_size 30; with no extra_fixed
  // they are zero.
  EXPECT_EQ(b[28], 0);
  EXPECT_EQ(b[29], 0);
  EXPECT_EQ(std::string(b.begin() + 30, b.begin() + 44), "SUB/README.TXT");
  EXPECT_EQ(b[44], 0);
  EXPECT_EQ(std::string(b.begin() + 45, b.begin() + 50), "hello");
  EXPECT_EQ(b.back(), 0);
}

TEST(EncodeBasicHeader, FirstHeaderSizeSetsWhereTheNameBegins) {
  struct Case {
    uint8_t first_header_size;
    std::vector<uint8_t> extra;
    std::vector<uint8_t> expected_fixed_tail;  // bytes 28 .. first_header_size-1
  };
  // Each size is first_header_size + 3: the name "N", its NUL and the NUL of the empty comment.
  const Case cases[] = {
      {28, {}, {}},
      {30, {}, {0, 0}},
      {32, {7, 8}, {7, 8, 0, 0}},      // extra bytes, zero-filled after them
      {29, {7, 8, 9}, {7}},            // extra bytes cut at first_header_size
  };
  for (const Case& c : cases) {
    HeaderFields h;
    h.first_header_size = c.first_header_size;
    h.extra_fixed = c.extra;
    h.name = "N";
    std::vector<uint8_t> b = encode_basic_header(h);
    ASSERT_EQ(b.size(), size_t{c.first_header_size} + 3) << int{c.first_header_size};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 28, b.begin() + c.first_header_size),
              c.expected_fixed_tail);
    EXPECT_EQ(b[c.first_header_size], 'N');
  }
}

// The 28 bytes of fixed fields are written even when first_header_size says fewer; byte 0 still
// holds 20 as given, and the name starts at 28, not at 20.
TEST(EncodeBasicHeader, FirstHeaderSizeBelowTheFixedFieldsStillWritesThem) {
  HeaderFields h;
  h.first_header_size = 20;
  h.name = "N";
  std::vector<uint8_t> b = encode_basic_header(h);
  ASSERT_EQ(b.size(), 28u + 3);
  EXPECT_EQ(b[0], 20);
  EXPECT_EQ(b[28], 'N');
}

TEST(DamagedBlocks, BasicHeaderFaults) {
  HeaderFields h = sample_fields();
  test::BlockFaults no_name_nul;
  no_name_nul.omit_name_nul = true;
  // Without the name's NUL the comment and its NUL are dropped as well, so the header ends on the
  // name's last letter 'T'.
  std::vector<uint8_t> b = test::damaged_basic_header(h, no_name_nul);
  EXPECT_EQ(b.size(), 30u + 14);  // name only: no NUL, no comment
  EXPECT_EQ(b.back(), 'T');

  test::BlockFaults no_comment_nul;
  no_comment_nul.omit_comment_nul = true;
  b = test::damaged_basic_header(h, no_comment_nul);
  EXPECT_EQ(b.size(), 30u + 15 + 5);
  EXPECT_EQ(b.back(), 'o');

  test::BlockFaults replaced;
  replaced.basic_header = std::vector<uint8_t>{1, 2, 3};
  EXPECT_EQ(test::damaged_basic_header(h, replaced), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(EncodeHeaderBlock, IdSizeCrcAndTerminator) {
  HeaderFields h = sample_fields();
  std::vector<uint8_t> basic = encode_basic_header(h);
  std::vector<uint8_t> block = encode_header_block(h);
  // Id and size word (4 bytes), the basic header, its CRC (4 bytes), and the 2-byte zero that ends
  // an empty list of extended headers.
  ASSERT_EQ(block.size(), 4 + basic.size() + 4 + 2);
  EXPECT_EQ(block[0], 0x60);
  EXPECT_EQ(block[1], 0xEA);
  EXPECT_EQ(word_at(block, 2), basic.size());
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 4, block.begin() + 4 + basic.size()), basic);
  EXPECT_EQ(dword_at(block, 4 + basic.size()), crc32_of(basic));
  EXPECT_EQ(word_at(block, block.size() - 2), 0u);
}

TEST(EncodeHeaderBlock, ExtendedHeadersCarrySizeBytesAndCrc) {
  HeaderFields h = sample_fields();
  h.extended_headers = {{1, 2, 3}, {9}};
  size_t basic_size = encode_basic_header(h).size();
  std::vector<uint8_t> block = encode_header_block(h);
  // The first extended header starts after the id, the size word, the basic header and its CRC;
  // each one takes 2 + length + 4 bytes, so the first ends 9 bytes later.
  size_t at = 4 + basic_size + 4;
  ASSERT_EQ(block.size(), at + (2 + 3 + 4) + (2 + 1 + 4) + 2);
  EXPECT_EQ(word_at(block, at), 3u);
  EXPECT_EQ(dword_at(block, at + 5), crc32_of(std::vector<uint8_t>{1, 2, 3}));
  at += 9;
  EXPECT_EQ(word_at(block, at), 1u);
  EXPECT_EQ(block[at + 2], 9);
  EXPECT_EQ(dword_at(block, at + 3), crc32_of(std::vector<uint8_t>{9}));
  EXPECT_EQ(word_at(block, at + 7), 0u);
}

TEST(DamagedBlocks, FaultsReplaceIdSizeCrcOrCutTheBlock) {
  HeaderFields h = sample_fields();
  std::vector<uint8_t> good = encode_header_block(h);
  // A good block without extended headers is 10 bytes more than its basic header: 4 for the id and
  // size, 4 for the CRC, 2 for the terminator.
  size_t basic_size = good.size() - 10;

  test::BlockFaults faults;
  faults.id = 0x1234;
  faults.size = 2601;
  faults.crc = 0xDEADBEEF;
  std::vector<uint8_t> bad = test::damaged_header_block(h, faults);
  // Replacing the id, size and CRC changes values only, never the block's length; a size of 2601
  // is written even though it does not match.
  ASSERT_EQ(bad.size(), good.size());
  EXPECT_EQ(word_at(bad, 0), 0x1234u);
  EXPECT_EQ(word_at(bad, 2), 2601u);
  EXPECT_EQ(dword_at(bad, 4 + basic_size), 0xDEADBEEFu);

  test::BlockFaults cut;
  cut.truncate_to = 7;
  // truncate_to keeps only the first 7 bytes of the good block.
  std::vector<uint8_t> short_block = test::damaged_header_block(h, cut);
  EXPECT_EQ(short_block, std::vector<uint8_t>(good.begin(), good.begin() + 7));
}

TEST(ArchiveWriter, StoredEntryFillsSizesAndCrc) {
  std::vector<uint8_t> out;
  ArchiveWriter writer(out);
  HeaderFields h = sample_fields();
  h.flags = 0x10;
  std::vector<uint8_t> data = test::bytes_of("123456789");
  writer.write_stored_entry(h, data);

  // The writer sets the method to stored (0) and both sizes to the data length (9), and takes the
  // CRC from the data; the flags 0x10 pass through as given.
  HeaderFields expected = h;
  expected.method = 0;
  expected.compressed_size = 9;
  expected.original_size = 9;
  expected.file_crc = 0xCBF43926;
  std::vector<uint8_t> block = encode_header_block(expected);
  ASSERT_EQ(out.size(), block.size() + 9);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + block.size()), block);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + block.size(), out.end()), data);
}

TEST(ArchiveWriter, PasswordGarblesTheDataAndSetsTheFlag) {
  std::vector<uint8_t> out;
  ArchiveWriter writer(out);
  HeaderFields h = sample_fields();
  h.flags = 0;
  h.garble_modifier = 0xF0;
  const std::vector<uint8_t> data{0x00, 0x00, 0x00, 0xFF, 0x41};
  writer.write_stored_entry(h, data, "ab");

  // Keys alternate modifier + 'a' and modifier + 'b', carry dropped: 0x51, 0x52.
  const std::vector<uint8_t> garbled{0x51, 0x52, 0x51, 0xFF ^ 0x52, 0x41 ^ 0x51};
  ASSERT_GE(out.size(), data.size());
  EXPECT_EQ(std::vector<uint8_t>(out.end() - 5, out.end()), garbled);
  // Offsets count from the basic header after the 4 bytes of id and size: flags at 4, method at 5,
  // file CRC at 20.
  EXPECT_EQ(out[4 + 4], 0x01);  // flags
  EXPECT_EQ(out[4 + 5], 0);     // method: stored
  EXPECT_EQ(dword_at(out, 4 + 20), crc32_of(data));  // CRC of the original bytes
}

// An entry already marked garbled is keyed as the reader keys it, also
// without a password: with the modifier alone.
TEST(ArchiveWriter, AnEntryMarkedGarbledWithoutAPasswordIsKeyedWithTheModifier) {
  std::vector<uint8_t> out;
  ArchiveWriter writer(out);
  HeaderFields h = sample_fields();
  h.flags = 0x01;
  h.garble_modifier = 0x0F;
  // Each byte is XORed with 0x0F: 00→0F, F0→FF, 0F→00; flag 0x01 stays set.
  writer.write_stored_entry(h, std::vector<uint8_t>{0x00, 0xF0, 0x0F}, "");
  EXPECT_EQ(std::vector<uint8_t>(out.end() - 3, out.end()), (std::vector<uint8_t>{0x0F, 0xFF, 0x00}));
}

TEST(ArchiveWriter, EndMarkerAndSinkOrder) {
  std::vector<std::vector<uint8_t>> pieces;
  // A sink callback receives every write as a separate piece, in the order of the calls.
  ArchiveWriter writer([&](std::span<const uint8_t> bytes) { pieces.emplace_back(bytes.begin(), bytes.end()); });
  writer.write_main_header(sample_fields());
  writer.write_data(test::bytes_of("xy"));
  writer.write_end_marker();
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], encode_header_block(sample_fields()));
  EXPECT_EQ(pieces[1], test::bytes_of("xy"));
  // The end marker is the id followed by a size of 0, with no CRC after it.
  EXPECT_EQ(pieces[2], (std::vector<uint8_t>{0x60, 0xEA, 0x00, 0x00}));
}

}  // namespace
}  // namespace ruvedi::pack
