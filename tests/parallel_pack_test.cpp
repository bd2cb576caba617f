// Compressing in parts, side by side: the joining of the parts' bit streams,
// parts that reach back into the history before them, and the packer run
// with one thread and with four, which must write the same bytes, extracted
// by the real self-extracting file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pack/compressor/bit_joiner.h"
#include "pack/compressor/compressor.h"
#include "pack/entry_pipeline.h"
#include "support/reference_decoder.h"
#include "support/sample_data.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The first count bits of bytes, one per element, most significant bit first.
std::vector<int> bits_of(const Bytes& bytes, uint64_t count) {
  std::vector<int> bits;
  for (uint64_t i = 0; i < count; ++i) bits.push_back((bytes[i / 8] >> (7 - i % 8)) & 1);
  return bits;
}

TEST(BitJoiner, EveryBitOfEachStreamFollowsTheLastWhateverTheOpenBits) {
  // Lengths that leave every number of open bits, whole bytes, and streams
  // shorter than a byte; the bytes past each stream's end hold ones, which
  // must not leak into the next stream.
  const uint64_t lengths[] = {13, 8, 1, 7, 16, 3, 0, 21, 9, 64, 5, 6, 2, 40};
  Bytes joined;
  pack::BitJoiner joiner([&joined](std::span<const uint8_t> bytes) {
    joined.insert(joined.end(), bytes.begin(), bytes.end());
  });
  std::vector<int> expected;
  uint32_t seed = 99;
  for (uint64_t length : lengths) {
    Bytes stream((length + 7) / 8 + 1, 0xFF);
    for (uint64_t i = 0; i < length / 8 + 1 && i < stream.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      stream[i] = static_cast<uint8_t>(seed >> 24);
    }
    if (length % 8 != 0) stream[length / 8] |= static_cast<uint8_t>(0xFF >> (length % 8));
    const std::vector<int> bits = bits_of(stream, length);
    expected.insert(expected.end(), bits.begin(), bits.end());
    joiner.append(stream, length);
  }
  const uint64_t sent = joiner.finish();
  EXPECT_EQ(sent, joined.size());
  ASSERT_EQ(joined.size(), (expected.size() + 7) / 8);
  EXPECT_EQ(bits_of(joined, expected.size()), expected);
  for (uint64_t i = expected.size(); i < joined.size() * 8; ++i) {
    EXPECT_EQ((joined.back() >> (7 - i % 8)) & 1, 0) << "padding bit " << i;
  }
}

// An input of several parts: text, incompressible bytes, and a stretch that
// repeats bytes from just before a part boundary, reachable only through the
// history.
Bytes mixed_input() {
  Bytes data = text_bytes(pack::kPartSize + 300000, 3);
  const Bytes noise = random_bytes(pack::kPartSize, 8);
  data.insert(data.end(), noise.begin(), noise.end());
  // The second part ends in noise; the third starts with its last 20000 bytes.
  data.resize(2 * pack::kPartSize);
  const Bytes repeat(data.end() - 20000, data.end());
  data.insert(data.end(), repeat.begin(), repeat.end());
  const Bytes more = text_bytes(200000, 4);
  data.insert(data.end(), more.begin(), more.end());
  return data;
}

// What the packer does with an entry of several parts, by hand.
Bytes compress_in_parts(const Bytes& data, int level, std::vector<uint64_t>* part_bits) {
  Bytes joined;
  pack::BitJoiner joiner([&joined](std::span<const uint8_t> bytes) {
    joined.insert(joined.end(), bytes.begin(), bytes.end());
  });
  for (size_t start = 0; start < data.size(); start += pack::kPartSize) {
    const size_t history = std::min(start, pack::kHistory);
    const size_t end = std::min(data.size(), start + pack::kPartSize);
    const Bytes window(data.begin() + static_cast<long>(start - history),
                       data.begin() + static_cast<long>(end));
    const pack::BitStream part = pack::compress_part(window, history, level);
    part_bits->push_back(part.bit_count);
    joiner.append(part.bytes, part.bit_count);
  }
  joiner.finish();
  return joined;
}

TEST(CompressPart, PartsJoinedDecodeAsOneStreamAndReachIntoTheirHistory) {
  const Bytes data = mixed_input();
  for (int level : {1, 2, 3}) {
    SCOPED_TRACE("level " + std::to_string(level));
    std::vector<uint64_t> part_bits;
    const Bytes joined = compress_in_parts(data, level, &part_bits);
    const ReferenceResult result = reference_decode(joined, static_cast<uint32_t>(data.size()));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.bytes == data);
    ASSERT_EQ(part_bits.size(), 3u);
    // The third part opens with 20000 bytes of the second's incompressible
    // end: a few matches into the history, not 20000 literals.
    const Bytes third(data.begin() + 2 * pack::kPartSize, data.end());
    const uint64_t alone = pack::compress_part(third, 0, level).bit_count;
    EXPECT_LT(part_bits[2] + 8 * 18000, alone);
  }
}

// ---- The packer, with one thread and with four ----------------------------------

struct TreeFile {
  std::string name;
  Bytes bytes;
};

// Small files, an empty one, a folder, and one large file of several parts
// (text around an incompressible stretch).
std::vector<TreeFile> mixed_tree() {
  Bytes large = text_bytes(1500000, 21);
  const Bytes noise = random_bytes(400000, 22);
  large.insert(large.end(), noise.begin(), noise.end());
  const Bytes tail = text_bytes(900000, 23);
  large.insert(large.end(), tail.begin(), tail.end());
  return {{"tree/a.txt", text_bytes(5000, 1)},
          {"tree/b.bin", random_bytes(3000, 2)},
          {"tree/empty", {}},
          {"tree/sub/c.txt", text_bytes(40000, 3)},
          {"tree/sub/large.dat", large},
          {"tree/z.txt", text_bytes(100, 4)}};
}

void make_files(const fs::path& root, const std::vector<TreeFile>& files) {
  fs::create_directories(root / "tree/sub/empty folder");
  for (const TreeFile& file : files) {
    fs::create_directories((root / file.name).parent_path());
    write_file(root / file.name, file.bytes);
  }
}

RunResult pack_with(const fs::path& source_root, const fs::path& output,
                    const std::vector<std::string>& options) {
  std::vector<std::string> argv{pack_program().string()};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(output.string());
  argv.push_back((source_root / "tree").string());
  return run(argv);
}

// Runs the self-extracting file in an empty folder and compares what it writes.
void expect_extracts(const fs::path& program, const std::vector<TreeFile>& files,
                     const std::vector<std::string>& switches) {
  TempDir destination;
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), switches.begin(), switches.end());
  RunOptions options;
  options.cwd = destination.path();
  const RunResult result = run(argv, options);
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_TRUE(fs::is_directory(destination / "tree/sub/empty folder"));
  for (const TreeFile& file : files) {
    EXPECT_TRUE(read_file(destination / file.name) == file.bytes) << file.name;
  }
}

struct ThreadsCase {
  const char* label;
  std::vector<std::string> options;
  std::vector<std::string> extract_switches;
};

class PackThreads : public ::testing::TestWithParam<ThreadsCase> {};

TEST_P(PackThreads, OneThreadAndFourWriteTheSameBytesAndTheyExtract) {
  const ThreadsCase& c = GetParam();
  setenv("SOURCE_DATE_EPOCH", "1704067200", 1);
  TempDir sources, one, four;
  const std::vector<TreeFile> files = mixed_tree();
  make_files(sources.path(), files);

  std::vector<std::string> options = c.options;
  options.insert(options.end(), {"-q", "-j", "1"});
  ASSERT_EQ(pack_with(sources.path(), one / "kit.run", options).exit_code, 0);
  options.back() = "4";
  ASSERT_EQ(pack_with(sources.path(), four / "kit.run", options).exit_code, 0);

  const Bytes with_one = read_file(one / "kit.run");
  EXPECT_TRUE(with_one == read_file(four / "kit.run")) << "-j 1 and -j 4 differ";
  expect_extracts(one / "kit.run", files, c.extract_switches);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, PackThreads,
    ::testing::Values(ThreadsCase{"Hardest", {"-m1"}, {"-y"}},
                      ThreadsCase{"FastestGarbled", {"-m3", "--password", "pw"}, {"-y", "-gpw"}},
                      ThreadsCase{"Stored", {"-m0"}, {"-y"}}),
    [](const auto& info) { return std::string(info.param.label); });

// An entry of several parts that does not shrink is stored after all: its
// compressed data is dropped and the file read again.
TEST(PackThreads, AnIncompressibleEntryOfSeveralPartsIsStored) {
  TempDir sources, work;
  const std::vector<TreeFile> files = {{"tree/noise.bin", random_bytes(2 * pack::kPartSize + 5, 31)},
                                       {"tree/after.txt", text_bytes(30000, 32)}};
  make_files(sources.path(), files);
  const RunResult packed =
      pack_with(sources.path(), work / "noise.run", {"-v", "-m3", "--password", "k"});
  ASSERT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_NE(packed.out.find("stored    2097157 ->    2097157  100.0%  tree/noise.bin\n"),
            std::string::npos)
      << packed.out;
  EXPECT_NE(packed.out.find("packed      30000 ->"), std::string::npos) << packed.out;
  expect_extracts(work / "noise.run", files, {"-y", "-gk"});
}

}  // namespace
}  // namespace ruvedi::test
