// Data of many shapes compressed by the packer's compressor, at each level,
// and tested by the real program: every entry must come back with its CRC.
// All shapes go into one archive, so each entry also starts with the window
// its predecessor left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "pack/compressor/compressor.h"
#include "support/extraction_text.h"
#include "support/sample_data.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

// A named payload: the name becomes the entry's name NAME.BIN and appears in the expected output.
struct Shape {
  std::string name;
  std::vector<uint8_t> data;
};

std::vector<Shape> shapes() {
  std::vector<uint8_t> program = read_file(host_program());
  std::vector<uint8_t> mixed;
  // Pieces cycle through 200000 text bytes, 50000 random bytes and 70000 zeros, each seeded by its
  // part number. Nine cycles give 2880000 bytes, so part 27 (text) brings the total to 3080000 and
  // ends the loop.
  for (int part = 0; mixed.size() < 3'000'000; ++part) {
    std::vector<uint8_t> piece = part % 3 == 0 ? text_bytes(200'000, part) : part % 3 == 1 ? random_bytes(50'000, part)
                                                                                     : std::vector<uint8_t>(70'000, 0);
    mixed.insert(mixed.end(), piece.begin(), piece.end());
  }
  return {
      {"EMPTY", {}},
      {"ONE", {0x7F}},
      {"SAME", std::vector<uint8_t>(100'000, 'A')},
      {"W26623", text_bytes(26623, 1)},
      {"W26624", text_bytes(26624, 2)},
      {"W26625", text_bytes(26625, 3)},
      {"TEXT", text_bytes(300'000, 4)},
      {"PROGRAM", program},
      {"RANDOM", random_bytes(200'000, 5)},
      {"TWOBYTES", random_bytes(2, 6)},
      {"MIXED", mixed},
  };
}

class DecoderRoundTrip : public ::testing::TestWithParam<int> {};

// All shapes go into one archive in order, so each entry is decoded after the window the one
// before it left.
TEST_P(DecoderRoundTrip, EveryShapeTestsOk) {
  int level = GetParam();
  TempDir dir;
  std::vector<uint8_t> archive;
  pack::ArchiveWriter writer(archive);
  writer.write_main_header(main_header());
  std::string expected_entries;
  std::vector<Shape> all = shapes();
  for (const Shape& shape : all) {
    pack::HeaderFields h = file_header(shape.name + ".BIN");
    std::vector<uint8_t> packed = pack::compress(shape.data, level);
    // Method 1 marks the entry as compressed at every level; the level only changes what the
    // compressor writes.
    h.method = 1;
    h.compressed_size = static_cast<uint32_t>(packed.size());
    h.original_size = static_cast<uint32_t>(shape.data.size());
    h.file_crc = crc32_of(shape.data);
    writer.write_file_header(h);
    writer.write_data(packed);
    // With -ti each entry shows only its name, byte count and verdict, with no progress displays.
    expected_entries += "Testing " + shape.name + ".BIN\n" + byte_count(shape.data.size()) + "OK   \n";
  }
  writer.write_end_marker();
  fs::path file = dir / "SHAPES.RUN";
  write_file(file, program_file_with(archive));

  RunResult r = run_host(file, {"-ti"});
  // The run must report every shape OK, with a count line matching the number of shapes.
  EXPECT_EQ(r.out, run_preamble(file) + expected_entries + count_line(static_cast<int>(all.size())));
  EXPECT_EQ(r.exit_code, 0);
}

// The suffix turns each level into its test's name, such as Level2.
INSTANTIATE_TEST_SUITE_P(Levels, DecoderRoundTrip, ::testing::Values(1, 2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace ruvedi::test
