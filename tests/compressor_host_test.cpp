// The compressor's output through the real program: entries compressed at
// each level, with data that drives the decoder into its harder paths (codes
// longer than its lookup tables, matches from the far end of the window, a
// garbled stream), are tested by ruvedi-host and the whole output compared
// byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/garble.h"
#include "pack/compressor/compressor.h"
#include "pack/output/archive_writer.h"
#include "support/extraction_text.h"
#include "support/sample_data.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Bytes whose counts follow the Fibonacci numbers, shuffled: so skewed that
// literal codes run past the decoder's 12-bit lookup table, and position
// codes past its 8-bit one, into the trees behind them.
Bytes skewed_bytes() {
  Bytes bytes;
  uint32_t a = 1, b = 1;
  for (int value = 0; value < 22; ++value) {
    bytes.insert(bytes.end(), a, static_cast<uint8_t>(value * 11));
    const uint32_t next = a + b;
    a = b;
    b = next;
  }
  std::shuffle(bytes.begin(), bytes.end(), std::mt19937(5));
  return bytes;
}

// A random stretch repeated at exactly the window's size: matches from the
// farthest position, 26623, in a decoder whose window wraps meanwhile.
Bytes window_repeat() {
  Bytes stretch = random_bytes(26624, 8);
  Bytes bytes = stretch;
  bytes.insert(bytes.end(), stretch.begin(), stretch.end());
  bytes.insert(bytes.end(), stretch.begin(), stretch.begin() + 1000);
  return bytes;
}

Bytes text_and_code() {
  const std::string line = "Each entry is compressed on its own; the window starts empty.\n";
  Bytes bytes;
  for (int i = 0; i < 4000; ++i) {
    bytes.insert(bytes.end(), line.begin(), line.begin() + static_cast<long>(line.size() - i % 7));
    bytes.push_back(static_cast<uint8_t>(i));
  }
  const Bytes noise = random_bytes(40000, 3);
  bytes.insert(bytes.end(), noise.begin(), noise.end());
  return bytes;
}

TEST(CompressorThroughTheProgram, EveryLevelTestsOk) {
  struct Entry {
    std::string name;
    Bytes data;
    int level;
    std::string password;
  };
  const std::vector<Entry> entries = {
      {"TEXT1.BIN", text_and_code(), 1, ""},
      {"TEXT2.BIN", text_and_code(), 2, ""},
      {"TEXT3.BIN", text_and_code(), 3, ""},
      {"SKEWED.BIN", skewed_bytes(), 1, ""},
      {"REPEAT1.BIN", window_repeat(), 1, ""},
      {"REPEAT3.BIN", window_repeat(), 3, ""},
      {"GARBLED.BIN", text_and_code(), 2, "Secret-42"},
      {"RUN.BIN", Bytes(200000, 'z'), 1, ""},
      {"ONE.BIN", Bytes{'!'}, 1, ""},
  };
  Bytes archive;
  pack::ArchiveWriter writer(archive);
  writer.write_main_header(main_header());
  std::string expected;
  for (const Entry& entry : entries) {
    Bytes packed = pack::compress(entry.data, entry.level);
    pack::HeaderFields h = file_header(entry.name);
    h.method = 1;
    h.original_size = static_cast<uint32_t>(entry.data.size());
    h.compressed_size = static_cast<uint32_t>(packed.size());
    h.file_crc = crc32_of(entry.data);
    if (!entry.password.empty()) {
      h.flags |= 0x01;
      h.garble_modifier = 0x5C;
      garble(packed, entry.password.c_str(), h.garble_modifier);
    }
    writer.write_file_header(h);
    writer.write_data(packed);
    expected += "Testing " + entry.name + "\n" + byte_count(entry.data.size()) + "OK   \n";
  }
  writer.write_end_marker();

  TempDir dir;
  const fs::path program = dir / "PACKED.EXE";
  write_file(program, program_file_with(archive));
  const RunResult result = run_host(program, {"-t", "-i", "-gSecret-42"});
  EXPECT_EQ(result.out,
            run_preamble(program) + expected + count_line(static_cast<int>(entries.size())));
  EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
}  // namespace ruvedi::test
