// Compressed entries built bit by bit, for the shapes of the data format that
// an encoder seldom or never writes: the single-symbol code forms, the
// pre-code's zero-run field, long zero runs, long code-length fields, a block
// count of 0, matches that wrap around the window, and every kind of damage
// that must end in "Bad file data". Each stream is wrapped into an archive and
// tested with the real program; its whole output is compared byte for byte.
//
// The streams come from support/stream_builder.h; a model of the window
// (zeros before the first byte, as in a fresh program) says what the tokens
// decode to.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/garble.h"
#include "pack/output/archive_writer.h"
#include "support/extraction_text.h"
#include "support/stream_builder.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

constexpr size_t kWindow = format::kWindowSize;

// What the tokens decode to, and the progress displays on the way: one at each
// full window, showing the bytes produced so far, a match counted whole. The
// window holds what earlier entries left in it (zeros in a fresh program); the
// entry starts writing at its beginning, so window[26623] is one byte back.
struct Decoded {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> full_window_marks;
};
Decoded decode_model(const std::vector<Block>& blocks,
                     const std::vector<uint8_t>& window = std::vector<uint8_t>(kWindow, 0)) {
  std::vector<uint8_t> history = window;
  std::vector<uint32_t> marks;
  for (const Block& block : blocks) {
    for (const Token& t : block.tokens) {
      size_t before = history.size() - kWindow;
      if (t.literal >= 0) {
        history.push_back(static_cast<uint8_t>(t.literal));
      } else {
        for (int k = 0; k < t.length; ++k) {
          // Positions beyond the window belong to streams that must be refused.
          size_t back = static_cast<size_t>(t.position) + 1;
          uint8_t byte = back <= kWindow ? history[history.size() - back] : 0;
          history.push_back(byte);
        }
      }
      size_t after = history.size() - kWindow;
      for (size_t mark = (before / kWindow + 1) * kWindow; mark <= after; mark += kWindow)
        marks.push_back(static_cast<uint32_t>(after));
    }
  }
  return Decoded{std::vector<uint8_t>(history.begin() + kWindow, history.end()), marks};
}

std::vector<uint8_t> random_bytes(size_t count, uint32_t seed, int range = 256) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % static_cast<unsigned>(range));
  return bytes;
}

std::vector<Token> literals(const std::vector<uint8_t>& bytes) {
  std::vector<Token> tokens;
  for (uint8_t b : bytes) tokens.push_back(lit(b));
  return tokens;
}

// ---- Archives and expected output ------------------------------------------------

struct Packed {
  pack::HeaderFields header;
  std::vector<uint8_t> data;
};

Packed compressed_entry(const std::string& name, std::vector<uint8_t> stream, const std::vector<uint8_t>& decoded,
                        std::optional<uint32_t> original_size = std::nullopt) {
  Packed p{file_header(name), std::move(stream)};
  p.header.method = 1;
  p.header.compressed_size = static_cast<uint32_t>(p.data.size());
  p.header.original_size = original_size.value_or(static_cast<uint32_t>(decoded.size()));
  p.header.file_crc = crc32_of(decoded);
  return p;
}

Packed stored_entry(const std::string& name, const std::vector<uint8_t>& data) {
  Packed p{file_header(name), data};
  p.header.compressed_size = p.header.original_size = static_cast<uint32_t>(data.size());
  p.header.file_crc = crc32_of(data);
  return p;
}

// The program file; cut_to drops everything after that many archive bytes.
fs::path write_program(const TempDir& dir, const std::vector<Packed>& entries,
                       std::optional<size_t> cut_to = std::nullopt) {
  std::vector<uint8_t> archive;
  pack::ArchiveWriter writer(archive);
  writer.write_main_header(main_header());
  for (const Packed& p : entries) {
    writer.write_file_header(p.header);
    writer.write_data(p.data);
  }
  writer.write_end_marker();
  if (cut_to) archive.resize(*cut_to);
  fs::path file = dir / "HANDMADE.RUN";
  write_file(file, program_file_with(archive));
  return file;
}

// One progress display: the rounded per mille of done, as a whole per cent.
std::string progress(uint32_t done, uint32_t total) {
  unsigned per_mille = total == 0 ? 0 : static_cast<unsigned>((1000ull * done + total / 2) / total);
  char text[16];
  std::snprintf(text, sizeof text, "%4u%%\b\b\b\b\b", per_mille / 10);
  return text;
}

std::string testing_line(const std::string& name, uint32_t size) {
  return "Testing " + name + "\n" + byte_count(size);
}

const std::vector<uint8_t> kNextData = bytes_of("the entry after the hand-made one\n");

// The output of testing a hand-made entry followed by a small stored one,
// which shows that the stream stood at the next header.
std::string good_run(const fs::path& file, const std::string& name, uint32_t size,
                     const std::vector<uint32_t>& marks) {
  std::string out = run_preamble(file) + testing_line(name, size) + progress(0, size);
  for (uint32_t mark : marks) out += progress(mark, size);
  out += "OK   \n";
  out += testing_line("NEXT.TXT", static_cast<uint32_t>(kNextData.size())) +
         progress(0, static_cast<uint32_t>(kNextData.size())) +
         progress(static_cast<uint32_t>(kNextData.size()), static_cast<uint32_t>(kNextData.size())) + "OK   \n";
  return out + count_line(2);
}

// ---- Streams that decode -----------------------------------------------------------

struct GoodCase {
  std::string what;
  std::vector<Block> blocks;
  std::optional<uint32_t> original_size;  // when the header says less than the tokens make
};

std::vector<GoodCase> good_cases() {
  std::vector<GoodCase> cases;

  {
    std::vector<Token> tokens = literals(random_bytes(300, 1));
    for (Token t : {match(3, 0), match(256, 0), lit('q'), match(3, 1), match(4, 2), match(17, 250),
                    match(256, 4), match(5, 1000)})
      tokens.push_back(t);
    cases.push_back({"full codes: literals, distance-1 and other matches", {full_block(tokens)}, {}});
  }
  {
    // Nothing is sent for a symbol of a single-symbol code: 1000 symbols in a
    // handful of header bits.
    Block block{single(0), single('A'), single(0), std::vector<Token>(1000, lit('A')), {}};
    cases.push_back({"single-symbol literal code", {block}, {}});
  }
  {
    // Pre-code symbol 10 is length 8: 256 literal lengths of 8 cost no bits.
    // The position code names symbol 31, which does not exist; no match asks for it.
    Block block{single(10), code(Lengths(256, 8)), single(31),
                literals(random_bytes(2000, 2)), {}};
    cases.push_back({"single-symbol pre-code, position code without a valid symbol", {block}, {}});
  }
  {
    Block zero{all_pre_code(), code(lengths_of(510, {{'x', 1}, {263, 1}})), single(0),
               {lit('x'), match(10, 0), match(10, 0)}, {}};
    // Position symbol 3 covers 4..7 with two extra bits, still sent.
    Block three{all_pre_code(), code(lengths_of(510, {{'a', 2}, {'b', 2}, {'c', 2}, {256, 2}})), single(3),
                {lit('a'), lit('b'), lit('c'), lit('a'), lit('b'), match(3, 4), match(3, 7), match(3, 5)}, {}};
    cases.push_back({"single-symbol position codes", {zero, three}, {}});
  }
  {
    // A position code sent with 3 lengths, all 0: an empty code that no match uses.
    Block block = full_block(literals(random_bytes(500, 3)));
    block.position = code(Lengths(17, 0), 3);
    cases.push_back({"empty position code", {block}, {}});
  }
  {
    // n = 3: the 2-bit field still follows the third length (here 3, which
    // carries i past n). The literal code's count comes right after it.
    Block block{with_zero_run(code(lengths_of(19, {{0, 1}, {1, 2}, {2, 2}})), 3), single('B'), single(0),
                std::vector<Token>(77, lit('B')), {}};
    cases.push_back({"pre-code of 3 lengths with its zero-run field", {block}, {}});
  }
  {
    Block block{code(lengths_of(19, {{0, 1}, {1, 1}})), single('C'), single(0),
                std::vector<Token>(5, lit('C')), {}};
    cases.push_back({"pre-code of 2 lengths has no zero-run field", {block}, {}});
  }
  {
    std::vector<Token> tokens;
    for (uint8_t b : random_bytes(600, 4, 2)) tokens.push_back(lit(20 + b));
    Block block{code(lengths_of(19, {{2, 1}, {3, 1}})), code(lengths_of(510, {{20, 1}, {21, 1}})),
                single(0), tokens, {}};
    cases.push_back({"a run of 20 zero lengths", {block}, {}});
  }
  {
    // Count 510: the lengths 1, 1, then one run of 508 zeros up to the last symbol.
    Block block{code(lengths_of(19, {{2, 1}, {3, 1}})), code(lengths_of(510, {{0, 1}, {1, 1}}), 510),
                single(0), literals(random_bytes(100, 5, 2)), {}};
    cases.push_back({"a zero run that ends at the last symbol", {block}, {}});
  }
  {
    // 18 zeros (symbol 1), the length, one zero (symbol 0), the length.
    std::vector<Token> tokens;
    for (uint8_t b : random_bytes(100, 6, 2)) tokens.push_back(lit(18 + 2 * b));
    Block block{code(lengths_of(19, {{0, 2}, {1, 2}, {3, 1}})), code(lengths_of(510, {{18, 1}, {20, 1}})),
                single(0), tokens, {}};
    cases.push_back({"zero runs of 18 and 1", {block}, {}});
  }
  {
    // Pre-code lengths 1 to 16 (two of 16), so its length fields run from 3 to
    // 13 bits ("1110" for 7); the literal code reaches 14 bits, beyond the
    // 12-bit table, and the position code 16 bits, beyond the 8-bit table.
    std::map<int, int> pre{{10, 1}, {2, 2}, {0, 3}, {1, 4}, {3, 5}, {4, 6}, {5, 7}, {6, 8}, {7, 9},
                           {8, 10}, {9, 11}, {11, 12}, {12, 13}, {13, 14}, {14, 15}, {15, 16}, {16, 16}};
    Lengths literal(510, 0);
    for (int s = 0; s < 255; ++s) literal[static_cast<size_t>(s)] = 8;
    literal[255] = 9;
    literal[256] = 10;
    literal[257] = 11;
    literal[258] = 12;
    literal[259] = 13;
    literal[260] = 14;
    literal[261] = 14;
    std::map<int, int> position;
    for (int j = 0; j < 15; ++j) position[j] = j + 1;
    position[15] = 16;
    position[16] = 16;
    std::vector<Token> tokens = literals(random_bytes(3000, 7));
    for (Token t : {lit(255), match(3, 0), match(4, 1), match(5, 2), match(6, 3), match(7, 9), match(8, 2999),
                    match(5, 100), lit(255), match(4, 3)})
      tokens.push_back(t);
    Block block{code(lengths_of(19, pre)), code(literal), code(lengths_of(17, position)), tokens, {}};
    cases.push_back({"long length fields and codes longer than the tables", {block}, {}});
  }
  {
    Block block = full_block({lit('m'), match(3, 0), match(3, 1), match(3, 2), match(3, 3), lit('n'), match(4, 1)});
    block.position = code(lengths_of(17, {{0, 1}, {1, 2}, {2, 2}}));
    cases.push_back({"position code of lengths 1, 2, 2", {block}, {}});
  }
  {
    // The first block's count 0 stands for 65536 symbols; the 65537th comes
    // from the second block.
    Block first{single(0), single('A'), single(0), std::vector<Token>(65536, lit('A')), 0};
    Block second{single(0), single('B'), single(0), {lit('B')}, {}};
    cases.push_back({"a block count of 0 gives 65536 symbols", {first, second}, {}});
  }
  {
    // Blocks hold at most 65536 symbols: this entry needs two.
    std::vector<Token> tokens = literals(random_bytes(3 * kWindow + 10, 15));
    std::vector<Token> rest(tokens.begin() + 60000, tokens.end());
    tokens.resize(60000);
    cases.push_back({"three full windows and a little more", {full_block(tokens), full_block(rest)}, {}});
  }
  {
    // 26600 bytes, then a match that fills the window and wraps (the display
    // counts it whole), then one whose source wraps from the window's end.
    std::vector<Token> tokens = literals(random_bytes(26600, 8));
    tokens.push_back(match(100, 500));
    tokens.push_back(match(256, 200));
    tokens.push_back(match(256, format::kMaxMatchPosition));
    cases.push_back({"matches across the window's end", {full_block(tokens)}, {}});
  }
  {
    // Position 26623 (distance 26624) before that many bytes exist reads the
    // window's initial zeros.
    std::vector<Token> tokens = literals(random_bytes(40, 9));
    tokens.push_back(match(50, format::kMaxMatchPosition));
    tokens.push_back(match(10, 45));
    cases.push_back({"the farthest position in a fresh window", {full_block(tokens)}, {}});
  }
  {
    // The header says 5 bytes; the match that crosses them is still completed,
    // and the CRC covers all 11.
    cases.push_back({"a match runs past the entry's size", {full_block({lit('z'), match(10, 0)})}, 5});
  }
  return cases;
}

TEST(HandMadeStreams, DecodeToTheData) {
  for (const GoodCase& c : good_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Decoded decoded = decode_model(c.blocks);
    Packed entry = compressed_entry("HAND.BIN", encode(c.blocks), decoded.bytes, c.original_size);
    fs::path file = write_program(dir, {entry, stored_entry("NEXT.TXT", kNextData)});
    RunResult r = run_host(file, {"-t"});
    uint32_t size = entry.header.original_size;
    EXPECT_EQ(r.out, good_run(file, "HAND.BIN", size, decoded.full_window_marks));
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST(HandMadeStreams, WithTheISwitchOnlyTheCountAndVerdictAreShown) {
  TempDir dir;
  std::vector<Block> blocks{full_block(literals(random_bytes(2 * kWindow + 10, 16)))};
  Decoded decoded = decode_model(blocks);
  fs::path file = write_program(dir, {compressed_entry("HAND.BIN", encode(blocks), decoded.bytes),
                                      stored_entry("NEXT.TXT", kNextData)});
  RunResult r = run_host(file, {"-ti"});
  EXPECT_EQ(r.out, run_preamble(file) + testing_line("HAND.BIN", 2 * kWindow + 10) + "OK   \n" +
                       testing_line("NEXT.TXT", static_cast<uint32_t>(kNextData.size())) + "OK   \n" +
                       count_line(2));
}

TEST(HandMadeStreams, TheWindowCarriesOverFromEntryToEntry) {
  // The second entry's first matches reach back before its start, into what
  // the entry before left in the window: its decoded bytes, or a stored
  // entry's last chunks, which are read into the same window.
  std::vector<uint8_t> first_data = random_bytes(30000, 17);
  std::vector<Block> first_blocks{full_block(literals(std::vector<uint8_t>(first_data.begin(), first_data.begin() + 100)))};
  std::vector<uint8_t> after_compressed(kWindow, 0);
  std::copy(first_data.begin(), first_data.begin() + 100, after_compressed.begin());
  std::vector<uint8_t> after_stored(first_data.begin(), first_data.begin() + kWindow);
  std::copy(first_data.begin() + kWindow, first_data.end(), after_stored.begin());

  struct Row {
    const char* what;
    Packed first;
    std::vector<uint8_t> window_after;
  } rows[] = {
      {"after a compressed entry", compressed_entry("FIRST.BIN", encode(first_blocks), decode_model(first_blocks).bytes),
       after_compressed},
      {"after a stored entry", stored_entry("FIRST.BIN", first_data), after_stored},
  };
  std::vector<Block> second_blocks{full_block({match(10, 26573), match(20, format::kMaxMatchPosition), lit('!'),
                                               match(5, 0), match(256, 12000)})};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    Decoded second = decode_model(second_blocks, row.window_after);
    fs::path file = write_program(dir, {row.first, compressed_entry("SECOND.BIN", encode(second_blocks), second.bytes)});
    RunResult r = run_host(file, {"-ti"});
    EXPECT_EQ(r.out, run_preamble(file) + testing_line("FIRST.BIN", row.first.header.original_size) + "OK   \n" +
                         testing_line("SECOND.BIN", static_cast<uint32_t>(second.bytes.size())) + "OK   \n" +
                         count_line(2));
  }
}

// ---- The end of an input chunk ----------------------------------------------------

// The decoder reads an entry's data in chunks, and its fast loop may enter
// only where every byte its first pass can load is left in the chunk. The
// entries hold the hardest data for it (chunk_edge_blocks) at 8 bit
// alignments, and their data end 0 to 23 bytes after the loop's first pass;
// each entry's data is one chunk, so the loop meets the chunk's end at every
// distance. The matches read zeros from the window's far end, which no entry
// here writes. The checked decoder of the debug and sanitizer builds aborts on
// a load past the chunk's end (as the loop did when it entered with 16 bytes
// left); every build must test all OK.
TEST(HandMadeStreams, FastLoopEntriesAtEveryDistanceFromAnInputChunksEnd) {
  TempDir dir;
  std::vector<Packed> entries;
  std::string expected;
  for (int shift = 0; shift < 8; ++shift) {
    for (int tail = 0; tail < 24; ++tail) {
      std::vector<Block> blocks = chunk_edge_blocks(shift, tail);
      Decoded decoded = decode_model(blocks);
      char name[16];
      std::snprintf(name, sizeof name, "E%d-%02d.BIN", shift, tail);
      entries.push_back(compressed_entry(name, encode(blocks), decoded.bytes));
      uint32_t size = static_cast<uint32_t>(decoded.bytes.size());
      expected += testing_line(name, size) + progress(0, size) + "OK   \n";
    }
  }
  fs::path file = write_program(dir, entries);
  RunResult r = run_host(file, {"-t"});
  EXPECT_EQ(r.out, run_preamble(file) + expected + count_line(static_cast<int>(entries.size())));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
}

// ---- Streams that must be refused --------------------------------------------------

struct BadCase {
  std::string what;
  Block block;
};

std::vector<BadCase> bad_cases() {
  std::vector<Token> few = literals(random_bytes(50, 10));
  auto with_position = [&](SentCode position) {
    Block block = full_block(few);
    block.position = std::move(position);
    return block;
  };
  // The decoder stops at the code lengths: no symbol is sent.
  auto with_literal = [&](SentCode literal, SentCode pre = kFullPre) {
    Block block = full_block({});
    block.count = 50;
    block.literal = std::move(literal);
    block.pre = std::move(pre);
    return block;
  };
  const SentCode run_pre = code(lengths_of(19, {{0, 1}, {2, 2}, {3, 2}}));
  std::vector<BadCase> cases{
      {"one length-1 symbol fills half the code", with_position(code(lengths_of(17, {{5, 1}})))},
      {"four length-1 symbols fill it twice", with_position(code(lengths_of(17, {{0, 1}, {1, 1}, {2, 1}, {3, 1}})))},
      {"three length-1 symbols", with_literal(code(lengths_of(510, {{0, 1}, {1, 1}, {2, 1}})),
                                              code(lengths_of(19, {{3, 1}, {0, 1}})))},
      {"lengths that leave a gap", with_position(code(lengths_of(17, {{0, 1}, {1, 2}, {2, 4}})))},
      {"a small-code length of 17", with_position(code(lengths_of(17, {{0, 1}, {1, 2}, {2, 17}, {3, 17}})))},
      {"a small-code length of 20", with_position(code(lengths_of(17, {{0, 1}, {1, 2}, {2, 20}})))},
      {"a position code count of 18", with_position(code(kFullPosition.lengths, 18))},
      {"a pre-code count of 20", with_literal(full_literal_code(), code(kFullPre.lengths, 20))},
      {"a literal code count of 511", with_literal(code(full_literal_code().lengths, 511), all_pre_code())},
      {"a zero run of 531 lengths", with_literal(literal_ops(510, {{2, 511}}), run_pre)},
      {"a zero run past the last symbol",
       with_literal(literal_ops(510, {{3, 0}, {3, 0}, {2, 489}}), run_pre)},
      {"an empty literal/length code", with_literal(literal_ops(40, {{2, 20}}), run_pre)},
      {"a single-symbol literal/length value of 510", with_literal(single(510))},
  };
  {
    Block block = full_block({lit('a'), match(3, 0)});
    block.position = single(17);
    cases.push_back({"a match from a position code without a valid symbol", block});
  }
  {
    std::vector<Token> tokens = literals(random_bytes(30000, 11));
    tokens.push_back(match(3, format::kMaxMatchPosition + 1));
    cases.push_back({"a match position of 26624", full_block(tokens)});
  }
  cases.push_back({"a match position of 65535", full_block({lit('a'), match(3, 65535)})});
  return cases;
}

TEST(HandMadeStreams, BadCodesAndPositionsEndWithBadFileData) {
  for (const BadCase& c : bad_cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Decoded decoded = decode_model({c.block});
    Packed entry = compressed_entry("BAD.BIN", encode({c.block}), decoded.bytes,
                                    std::max<uint32_t>(static_cast<uint32_t>(decoded.bytes.size()), 50));
    fs::path file = write_program(dir, {entry, stored_entry("NEXT.TXT", kNextData)});
    RunResult r = run_host(file, {"-t"});
    uint32_t size = entry.header.original_size;
    std::string displays = progress(0, size);
    for (uint32_t mark : decoded.full_window_marks) displays += progress(mark, size);
    EXPECT_EQ(r.out, run_preamble(file) + testing_line("BAD.BIN", size) + displays + "\nBad file data\n");
    EXPECT_EQ(r.exit_code, 1);
  }
}

// ---- Data that ends early ------------------------------------------------------------

TEST(HandMadeStreams, StoredDataThatEndsEarlyIsADataError) {
  // The header counts 4 bytes fewer than the stream has: the decoder reads
  // zero bits instead (literal 0 in this code), the CRC fails, and the next
  // entry is still found where the header says.
  TempDir dir;
  std::vector<Block> blocks{full_block(literals(random_bytes(400, 12)))};
  Decoded decoded = decode_model(blocks);
  std::vector<uint8_t> stream = encode(blocks);
  stream.resize(stream.size() - 4);
  Packed entry = compressed_entry("SHORT.BIN", stream, decoded.bytes);
  fs::path file = write_program(dir, {entry, stored_entry("NEXT.TXT", kNextData)});
  RunResult r = run_host(file, {"-ti"});
  EXPECT_EQ(r.out, run_preamble(file) + testing_line("SHORT.BIN", 400) + "Data error!\n" +
                       testing_line("NEXT.TXT", static_cast<uint32_t>(kNextData.size())) + "OK   \n" +
                       count_line(2) + errors_line(1));
  EXPECT_EQ(r.exit_code, 1);
}

TEST(HandMadeStreams, FileThatEndsInsideTheDataReadsAsOneBits) {
  // Past the end of the file every bit is 1: in these codes the longest match
  // from position 65535, which is refused.
  TempDir dir;
  std::vector<Block> blocks{full_block(literals(random_bytes(2000, 13)))};
  Decoded decoded = decode_model(blocks);
  Packed entry = compressed_entry("CUT.BIN", encode(blocks), decoded.bytes);
  std::vector<uint8_t> header_block = pack::encode_header_block(entry.header);
  std::vector<uint8_t> main_block = pack::encode_header_block(main_header());
  fs::path file = write_program(dir, {entry}, main_block.size() + header_block.size() + 20);
  RunResult r = run_host(file, {"-ti"});
  EXPECT_EQ(r.out, run_preamble(file) + testing_line("CUT.BIN", 2000) + "\nBad file data\n");
  EXPECT_EQ(r.exit_code, 1);
}

TEST(HandMadeStreams, WrongPasswordEndsWithBadFileData) {
  // Garbled with "ab"; tested with "ba", the first block's code lengths come
  // out wrong. (The program waits 5 seconds before the message.)
  TempDir dir;
  std::vector<Block> blocks{full_block(literals(random_bytes(300, 14)))};
  Decoded decoded = decode_model(blocks);
  Packed entry = compressed_entry("LOCKED.BIN", encode(blocks), decoded.bytes);
  entry.header.flags |= format::kFlagGarbled;
  entry.header.garble_modifier = 0x33;
  garble(entry.data, "ab", 0x33);
  fs::path file = write_program(dir, {entry});

  RunResult right = run_host(file, {"-tigab"});
  EXPECT_EQ(right.out, run_preamble(file) + testing_line("LOCKED.BIN", 300) + "OK   \n" + count_line(1));
  RunResult wrong = run_host(file, {"-tigba"});
  EXPECT_EQ(wrong.out, run_preamble(file) + testing_line("LOCKED.BIN", 300) + "\nBad file data\n");
  EXPECT_EQ(wrong.exit_code, 1);
}

}  // namespace
}  // namespace ruvedi::test
