// The compressor checked against the plain reference decoder of the test
// support library: round trips over many shapes of data at every level, the
// exact end of the stream, the window's farthest reach, the code forms each
// block may use, and the length-limited Huffman codes.
#include "pack/compressor/compressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pack/compressor/bit_writer.h"
#include "pack/compressor/block_encoder.h"
#include "pack/compressor/block_splitter.h"
#include "pack/compressor/hash_chains.h"
#include "pack/compressor/huffman_lengths.h"
#include "pack/compressor/lz77_matcher.h"
#include "pack/compressor/match_trees.h"
#include "pack/compressor/token.h"
#include "support/reference_decoder.h"
#include "support/sample_data.h"

namespace ruvedi::pack {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ReferenceResult;
using test::reference_decode;
using test::random_bytes;
using test::text_bytes;

// ---------------------------------------------------------------------------
// Data shapes, all deterministic.

// Random letters from a tiny alphabet: every position has many matches of
// many lengths, the hardest case for the match trees and the cheapest path.
Bytes small_alphabet_bytes(size_t size, int letters, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>('a' + generator() % letters);
  return bytes;
}

// Long copies of earlier stretches, from near and far, with a byte changed
// here and there: long overlapping matches that end at every point.
Bytes edited_copies_bytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes = random_bytes(2000, seed);
  while (bytes.size() < size) {
    const size_t distance = 1 + generator() % std::min<size_t>(bytes.size(), 26624);
    const size_t length = 20 + generator() % 600;
    for (size_t i = 0; i < length; ++i) {
      const bool edit = generator() % 150 == 0;
      bytes.push_back(edit ? static_cast<uint8_t>(generator()) : bytes[bytes.size() - distance]);
    }
  }
  bytes.resize(size);
  return bytes;
}

// The bytes of an executable of the system, or of this test program.
Bytes executable_bytes() {
  for (const char* path : {"/bin/ls", "/usr/bin/env", "/proc/self/exe"}) {
    std::ifstream file(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() > 20000) {
      bytes.resize(std::min<size_t>(bytes.size(), 400000));
      return bytes;
    }
  }
  return {};
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct Shape {
  const char* name;
  std::function<Bytes()> make;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> kShapes = {
      {"empty", [] { return Bytes{}; }},
      {"one_byte", [] { return Bytes{0x5A}; }},
      {"two_bytes", [] { return Bytes{0x00, 0x00}; }},
      {"three_equal_bytes", [] { return Bytes{7, 7, 7}; }},
      {"one_value_100k", [] { return Bytes(100000, 0xAA); }},
      {"text_26623", [] { return text_bytes(26623); }},
      {"text_26624", [] { return text_bytes(26624); }},
      {"text_26625", [] { return text_bytes(26625); }},
      {"text_300k", [] { return text_bytes(300000, 11); }},
      {"executable", [] { return executable_bytes(); }},
      {"random_100k", [] { return random_bytes(100000, 1); }},
      {"two_letters_200k", [] { return small_alphabet_bytes(200000, 2, 4); }},
      {"four_letters_200k", [] { return small_alphabet_bytes(200000, 4, 6); }},
      {"edited_copies_300k", [] { return edited_copies_bytes(300000, 8); }},
      // More literals than one block can hold.
      {"random_150k", [] { return random_bytes(150000, 2); }},
      // Sections of different character, so blocks differ.
      {"sections", [] {
         return concat({text_bytes(90000, 3), Bytes(70000, 0), random_bytes(80000, 3),
                        executable_bytes(), text_bytes(90000, 3)});
       }},
      // Several MB: long runs (whole blocks of the longest match), text,
      // code and noise.
      {"mixed_3mb", [] {
         return concat({Bytes(1200000, 0), text_bytes(800000, 5), executable_bytes(),
                        random_bytes(300000, 5), text_bytes(500000, 5)});
       }},
  };
  return kShapes;
}

const Bytes& shape_data(size_t index) {
  static std::map<size_t, Bytes> cache;
  auto found = cache.find(index);
  if (found == cache.end()) found = cache.emplace(index, shapes()[index].make()).first;
  return found->second;
}

// Checks that a decoded stream is right and ends where the encoder's last
// bit ends: the decoder then takes every stored byte and nothing more.
void expect_clean_round_trip(const Bytes& packed, const Bytes& original) {
  const ReferenceResult result = reference_decode(packed, static_cast<uint32_t>(original.size()));
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(result.bytes.size(), original.size());
  EXPECT_TRUE(result.bytes == original) << "decoded bytes differ";
  EXPECT_EQ(packed.size(), (result.bits_consumed + 7) / 8);
  EXPECT_EQ(result.unused_symbols, 0u);
  for (const test::ReferenceBlock& block : result.blocks) {
    EXPECT_GE(block.symbol_count, 1u);  // never the 65536 form
  }
}

// ---------------------------------------------------------------------------
// Round trips: every shape at every level.

class CompressorRoundTrip : public ::testing::TestWithParam<std::tuple<size_t, int>> {};

TEST_P(CompressorRoundTrip, ReferenceDecoderGetsTheInputBack) {
  const auto [shape, level] = GetParam();
  const Bytes& original = shape_data(shape);
  const Bytes packed = compress(original, level);
  expect_clean_round_trip(packed, original);
  EXPECT_EQ(compress(original, level), packed) << "output is not deterministic";
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CompressorRoundTrip,
    ::testing::Combine(::testing::Range<size_t>(0, shapes().size()), ::testing::Values(1, 2, 3)),
    [](const ::testing::TestParamInfo<std::tuple<size_t, int>>& info) {
      return std::string(shapes()[std::get<0>(info.param)].name) + "_level" +
             std::to_string(std::get<1>(info.param));
    });

TEST(Compressor, EmptyInputGivesNoBytes) {
  // The decoder asks for no symbol at all for an empty entry, so nothing is
  // needed; it reads its two look-ahead bytes as supplied zeros.
  for (int level : {1, 2, 3}) EXPECT_TRUE(compress({}, level).empty());
}

TEST(Compressor, CompressibleShapesShrink) {
  // Not a benchmark: a compressor that silently stopped finding matches
  // would still round-trip, so check that the obvious wins are taken.
  struct Case {
    const char* name;
    Bytes data;
    double most;  // largest acceptable compressed size / original size
  };
  const Case cases[] = {
      {"one value", Bytes(100000, 0xAA), 0.01},
      {"text", text_bytes(300000, 11), 0.40},
      {"executable", executable_bytes(), 0.80},
  };
  for (const Case& c : cases) {
    for (int level : {1, 2, 3}) {
      const double ratio = static_cast<double>(compress(c.data, level).size()) /
                           static_cast<double>(c.data.size());
      EXPECT_LT(ratio, c.most) << c.name << " at level " << level;
    }
  }
}

TEST(Compressor, LevelOneIsNoLargerThanLevelThree) {
  for (const Bytes& data : {text_bytes(300000, 11), executable_bytes()}) {
    EXPECT_LE(compress(data, 1).size(), compress(data, 3).size());
  }
}

TEST(Compressor, LongInputsAreSplitIntoBlocks) {
  // Random bytes give almost only literals: 150000 of them need three blocks
  // at every level, and the fastest level, with nothing to gain from cuts,
  // fills each block to the brim.
  const Bytes data = random_bytes(150000, 2);
  for (int level : {1, 2, 3}) {
    const ReferenceResult result = reference_decode(compress(data, level), 150000);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_GE(result.blocks.size(), 3u) << "level " << level;
    if (level == 3) {
      EXPECT_EQ(result.blocks[0].symbol_count, 65535u);
      EXPECT_EQ(result.blocks[1].symbol_count, 65535u);
    }
  }
}

// ---------------------------------------------------------------------------
// The window: distances reach 26624 bytes and no farther.

TEST(Compressor, MatchesReachTheWholeWindowAndNoFarther) {
  for (int level : {1, 2, 3}) {
    // A random stretch repeated at distance exactly 26624 is found again ...
    const Bytes stretch = random_bytes(26624, 9);
    const Bytes within = concat({stretch, stretch});
    const Bytes packed_within = compress(within, level);
    expect_clean_round_trip(packed_within, within);
    EXPECT_LT(packed_within.size(), stretch.size() + stretch.size() / 10) << "level " << level;

    // ... but one byte farther it is out of reach, and the data stays random.
    const Bytes longer = random_bytes(26625, 9);
    const Bytes beyond = concat({longer, longer});
    const Bytes packed_beyond = compress(beyond, level);
    expect_clean_round_trip(packed_beyond, beyond);
    EXPECT_GT(packed_beyond.size(), beyond.size() - beyond.size() / 20) << "level " << level;
  }
}

TEST(Compressor, MatchesNeverReachBeforeTheEntry) {
  // The decoder's window still holds the previous entry, so a stream that
  // starts with a repeat must begin with literals. The reference decoder
  // rejects any match reaching back before the first byte.
  for (int level : {1, 2, 3}) {
    for (const Bytes& data : {Bytes(5000, 0), text_bytes(4000)}) {
      expect_clean_round_trip(compress(data, level), data);
    }
  }
}

// ---------------------------------------------------------------------------
// Blocks built from hand-made token lists.

// The bytes a token list stands for.
Bytes apply_tokens(const std::vector<Token>& tokens) {
  Bytes out;
  for (const Token& token : tokens) {
    if (!is_match(token)) {
      out.push_back(static_cast<uint8_t>(token.symbol));
      continue;
    }
    const size_t distance = size_t{token.position} + 1;
    for (int k = 0; k < match_length(token); ++k) out.push_back(out[out.size() - distance]);
  }
  return out;
}

// Encodes each token list as one block, decodes the stream with the
// reference decoder, and checks the bytes.
ReferenceResult encode_blocks(const std::vector<std::vector<Token>>& blocks) {
  BitWriter writer;
  std::vector<Token> all;
  for (const auto& block : blocks) {
    encode_block(writer, block);
    all.insert(all.end(), block.begin(), block.end());
  }
  const Bytes packed = writer.finish();
  const Bytes expected = apply_tokens(all);
  ReferenceResult result = reference_decode(packed, static_cast<uint32_t>(expected.size()));
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(result.bytes == expected) << "decoded bytes differ";
  EXPECT_EQ(packed.size(), (result.bits_consumed + 7) / 8);
  return result;
}

TEST(BlockEncoder, ZeroLengthRunsOfEveryKind) {
  // Two used literals with a gap of `gap` unused symbols between them: runs
  // of 1 and 2 go as single zeros, 3..18 and 20..531 as run symbols, and 19,
  // which neither run symbol can express, as a run of 18 and a single zero.
  struct Case {
    int gap;
    std::vector<int> runs;  // the run symbols' lengths expected in the stream
  };
  const Case cases[] = {
      {1, {}},  {2, {}},  {3, {3}},     {17, {17}},   {18, {18}},
      {19, {18}}, {20, {20}}, {21, {21}}, {253, {253}},
  };
  for (const Case& c : cases) {
    const std::vector<Token> tokens = {literal_token(0),
                                       literal_token(static_cast<uint8_t>(c.gap + 1)),
                                       literal_token(0)};
    const ReferenceResult result = encode_blocks({tokens});
    ASSERT_EQ(result.blocks.size(), 1u);
    EXPECT_EQ(result.blocks[0].zero_runs, c.runs) << "gap " << c.gap;
    EXPECT_EQ(result.blocks[0].literal_count, c.gap + 2) << "gap " << c.gap;
  }
}

TEST(BlockEncoder, LongestZeroRunBeforeTheLastMatchSymbol) {
  // Literal 0 and the longest match (symbol 509): 508 zero lengths between.
  std::vector<Token> tokens(256, literal_token(0));
  tokens.push_back(match_token(256, 1));
  const ReferenceResult result = encode_blocks({tokens});
  ASSERT_EQ(result.blocks.size(), 1u);
  EXPECT_EQ(result.blocks[0].zero_runs, std::vector<int>{508});
  EXPECT_EQ(result.blocks[0].literal_count, 510);
}

TEST(BlockEncoder, SingleSymbolForms) {
  // First block: one literal and no match, so the literal code has one
  // symbol and the position code none. Second block: only the longest
  // match at distance 1, so both codes have one symbol and the pre-code is
  // not needed.
  const std::vector<Token> first = {literal_token('a')};
  const std::vector<Token> second(1000, match_token(256, 1));
  const ReferenceResult result = encode_blocks({first, second});
  ASSERT_EQ(result.blocks.size(), 2u);
  for (const test::ReferenceBlock& block : result.blocks) {
    EXPECT_TRUE(block.literal_code_single);
    EXPECT_TRUE(block.position_code_single);
    EXPECT_TRUE(block.pre_code_single);
  }
}

TEST(BlockEncoder, PreCodeWithOneSymbol) {
  // All 256 literals once each: every length is 8 and no zero runs, so the
  // pre-code has one symbol (length 8) and costs nothing per length.
  std::vector<Token> tokens;
  for (int value = 0; value < 256; ++value) {
    tokens.push_back(literal_token(static_cast<uint8_t>(value)));
  }
  const ReferenceResult result = encode_blocks({tokens});
  ASSERT_EQ(result.blocks.size(), 1u);
  EXPECT_TRUE(result.blocks[0].pre_code_single);
  EXPECT_FALSE(result.blocks[0].literal_code_single);
  EXPECT_TRUE(result.blocks[0].position_code_single);
}

TEST(BlockEncoder, PreCodeZeroRunFieldAfterTheThirdLength) {
  // The pre-code's lengths 3, 4 and 5 belong to literal code lengths 1, 2
  // and 3. Literal codes whose shortest length is 1, 2, 3 or 4 leave 0, 1,
  // 2 or 3 of them unused, which the 2-bit field after the third length skips.
  struct Case {
    std::vector<int> counts;  // occurrences of literals 0, 2, 4, ... (one zero between)
    int zero_run;
  };
  const Case cases[] = {
      {{100, 1, 1, 1}, 0},
      {{5, 5, 5, 5}, 1},
      {{5, 5, 5, 5, 5, 5, 5, 5}, 2},
      {std::vector<int>(16, 5), 3},
  };
  for (const Case& c : cases) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < c.counts.size(); ++i) {
      tokens.insert(tokens.end(), static_cast<size_t>(c.counts[i]),
                    literal_token(static_cast<uint8_t>(2 * i)));
    }
    const ReferenceResult result = encode_blocks({tokens});
    ASSERT_EQ(result.blocks.size(), 1u);
    EXPECT_EQ(result.blocks[0].pre_code_zero_run, c.zero_run) << c.counts.size() << " literals";
  }
}

TEST(BlockEncoder, CodesLongerThanTheDecodersTables) {
  // Fibonacci counts for 22 literals (46367 symbols) would make a Huffman
  // tree 21 levels deep: the codes are limited to 16 bits, beyond the
  // decoder's 12-bit and 8-bit tables.
  std::vector<Token> tokens;
  uint32_t a = 1, b = 1;
  for (int value = 0; value < 22; ++value) {
    for (uint32_t n = 0; n < a; ++n) tokens.push_back(literal_token(static_cast<uint8_t>(value)));
    const uint32_t next = a + b;
    a = b;
    b = next;
  }
  const ReferenceResult result = encode_blocks({tokens});
  ASSERT_EQ(result.blocks.size(), 1u);
  EXPECT_EQ(result.blocks[0].longest_literal_code, 16);
}

TEST(BlockEncoder, EveryPositionSymbolAndItsExtraBits) {
  // A window's worth of literals, then matches at the edges of every
  // position symbol's range: 0, 1, 2..3, 4..7, ... 16384..26623.
  std::vector<Token> tokens;
  const Bytes history = random_bytes(26624, 4);
  for (uint8_t b : history) tokens.push_back(literal_token(b));
  std::vector<uint32_t> positions = {0};
  for (int j = 1; j <= 15; ++j) {
    const uint32_t low = 1u << (j - 1);
    const uint32_t high = std::min((1u << j) - 1, 26623u);
    positions.push_back(low);
    positions.push_back(high);
    positions.push_back((low + high) / 2);
  }
  for (uint32_t position : positions) {
    EXPECT_EQ(position_symbol(position), position == 0 ? 0 : 32 - __builtin_clz(position));
    const int length = 3 + static_cast<int>(position % 254);
    tokens.push_back(match_token(length, static_cast<int>(position) + 1));
  }
  encode_blocks({tokens});
}

// ---------------------------------------------------------------------------
// Match finders.

// The longest match at pos within the window, by trying every distance.
uint32_t longest_match_by_search(const Bytes& data, uint32_t pos) {
  const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(256, data.size() - pos));
  uint32_t best = 0;
  for (uint32_t distance = 1; distance <= std::min<uint32_t>(pos, 26624); ++distance) {
    uint32_t length = 0;
    while (length < limit && data[pos + length] == data[pos - distance + length]) ++length;
    best = std::max(best, length);
  }
  return best < 3 ? 0 : best;
}

// Data with matches of every length and distance: runs, near and far
// repeats, and a small alphabet.
Bytes matchy_bytes() {
  std::mt19937 generator(12);
  Bytes data;
  while (data.size() < 60000) {
    const uint32_t kind = generator() % 4;
    if (kind == 0 || data.size() < 300) {
      for (int i = 0; i < 40; ++i) data.push_back(static_cast<uint8_t>('a' + generator() % 3));
    } else if (kind == 1) {
      data.insert(data.end(), 5 + generator() % 300, static_cast<uint8_t>(generator()));
    } else {
      const size_t distance = 1 + generator() % std::min<size_t>(data.size(), 30000);
      const size_t length = 3 + generator() % 400;
      for (size_t i = 0; i < length; ++i) data.push_back(data[data.size() - distance]);
    }
  }
  return data;
}

void expect_real_matches(const Bytes& data, uint32_t pos, const std::vector<Match>& matches) {
  uint32_t shorter = 2;
  for (const Match& match : matches) {
    ASSERT_GT(match.length, shorter) << "at " << pos;
    ASSERT_LE(match.length, std::min<size_t>(256, data.size() - pos)) << "at " << pos;
    ASSERT_GE(match.distance, 1u) << "at " << pos;
    ASSERT_LE(match.distance, std::min<uint32_t>(pos, 26624)) << "at " << pos;
    ASSERT_EQ(std::memcmp(&data[pos], &data[pos - match.distance], match.length), 0)
        << "at " << pos;
    shorter = match.length;
  }
}

TEST(MatchTrees, FindEveryLongestMatchWhenNotCutShort) {
  // With no depth limit and the longest `nice` length, the trees find the
  // longest match of every position.
  const Bytes data = matchy_bytes();
  MatchTrees trees(data, UINT32_MAX, 256);
  std::vector<Match> found;
  for (uint32_t pos = 0; pos < data.size(); ++pos) {
    found.clear();
    trees.advance(pos, &found);
    expect_real_matches(data, pos, found);
    if (pos % 53 == 0) {
      const uint32_t longest = found.empty() ? 0 : found.back().length;
      ASSERT_EQ(longest, longest_match_by_search(data, pos)) << "at " << pos;
    }
  }
}

TEST(MatchTrees, OfferOnlyRealMatchesWhenCutShort) {
  // Depth limits and early stops leave parts of the trees unordered beyond
  // the stop length; what they offer must still be real.
  const Bytes data = matchy_bytes();
  for (auto [depth, nice] : {std::pair{32u, 192u}, std::pair{4u, 16u}, std::pair{1u, 3u}}) {
    MatchTrees trees(data, depth, nice);
    std::vector<Match> found;
    for (uint32_t pos = 0; pos < data.size(); ++pos) {
      found.clear();
      trees.advance(pos, pos % 3 == 0 ? &found : nullptr);
      expect_real_matches(data, pos, found);
    }
  }
}

TEST(HashChains, LongestIsRealAndLongestWithLongChains) {
  // Chains over 4-byte prefixes find every match of 4 bytes or more; of the
  // 3-byte matches, only the latest with its prefix, when it is near.
  const Bytes data = matchy_bytes();
  for (uint32_t prefix_bytes : {3u, 4u}) {
    SCOPED_TRACE("prefix of " + std::to_string(prefix_bytes) + " bytes");
    HashChains chains(data, prefix_bytes);
    for (uint32_t pos = 0; pos < data.size(); ++pos) {
      const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(256, data.size() - pos));
      const Match match = chains.longest(pos, limit, 0, UINT32_MAX, 256);
      if (match.length > 0) expect_real_matches(data, pos, {match});
      if (pos % 97 == 0) {
        const uint32_t longest = longest_match_by_search(data, pos);
        if (prefix_bytes == 3 || longest > 3) {
          ASSERT_EQ(match.length, longest) << "at " << pos;
        } else {
          ASSERT_LE(match.length, longest) << "at " << pos;
        }
      }
      chains.insert(pos);
    }
  }
}

// block_bits is what the splitter decides by: it must be the bits
// encode_block writes, to the bit, for blocks of every form.
TEST(BlockEncoder, BlockBitsIsExactlyWhatIsWritten) {
  std::vector<std::vector<Token>> blocks;
  for (int level : {2, 3}) {
    std::vector<Token> tokens;
    const Bytes text = text_bytes(100000, 12);
    Lz77Matcher(text, level).fill(tokens, kMaxBlockTokens);
    blocks.push_back(tokens);
  }
  blocks.push_back({literal_token('a')});
  blocks.push_back({literal_token('a'), match_token(256, 1), match_token(256, 1)});
  std::vector<Token> every_literal;
  for (int byte = 0; byte < 256; ++byte) every_literal.push_back(literal_token(static_cast<uint8_t>(byte)));
  blocks.push_back(every_literal);
  for (const auto& block : blocks) {
    BitWriter writer;
    encode_block(writer, block);
    SymbolCounts counts;
    counts.add(block);
    EXPECT_EQ(block_bits(counts), writer.bit_count()) << block.size() << " tokens";
  }
}

// Text, then bytes of another kind: two blocks cost less than one. Runs
// longer than a block can count are always cut.
TEST(BlockSplitter, CutsWhereTheStatisticsChangeAndWhatABlockCannotHold) {
  const Bytes text = text_bytes(60000, 9);
  const Bytes binary = small_alphabet_bytes(60000, 200, 4);
  struct Case {
    const char* name;
    std::vector<Token> tokens;
    size_t fewest_blocks;
  };
  std::vector<Token> mixed, long_run;
  for (uint8_t byte : text) mixed.push_back(literal_token(byte));
  for (uint8_t byte : binary) mixed.push_back(literal_token(byte));
  for (size_t i = 0; i < 3 * kMaxBlockTokens; ++i) long_run.push_back(literal_token('a' + i % 3));
  const Case cases[] = {{"mixed", mixed, 2}, {"long", long_run, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitWriter writer;
    BlockSplitter().encode(writer, c.tokens);
    const uint64_t split_bits = writer.bit_count();
    const Bytes packed = writer.finish();
    const Bytes expected = apply_tokens(c.tokens);
    const ReferenceResult result = reference_decode(packed, static_cast<uint32_t>(expected.size()));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.bytes == expected);
    EXPECT_GE(result.blocks.size(), c.fewest_blocks);
    if (c.tokens.size() <= kMaxBlockTokens) {
      SymbolCounts whole;
      whole.add(c.tokens);
      EXPECT_LT(split_bits, block_bits(whole));
    }
  }
}

// ---------------------------------------------------------------------------
// Huffman code lengths.

// Code space used, in units of a 16-bit code: 65536 for a complete code.
uint64_t kraft_sum(const std::vector<uint8_t>& lengths, int max_length) {
  uint64_t sum = 0;
  for (uint8_t length : lengths) {
    if (length > 0) sum += uint64_t{1} << (max_length - length);
  }
  return sum;
}

TEST(HuffmanLengths, LimitedCompleteAndOrderedByFrequency) {
  std::vector<uint32_t> fibonacci(30);
  fibonacci[0] = fibonacci[1] = 1;
  for (size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  std::vector<uint32_t> scattered(510, 0);
  std::mt19937 generator(3);
  for (size_t i = 0; i < scattered.size(); i += 1 + generator() % 5) {
    scattered[i] = 1 + generator() % 100000;
  }

  struct Case {
    const char* name;
    std::vector<uint32_t> frequencies;
    int max_length;
  };
  const Case cases[] = {
      {"two symbols", {0, 5, 0, 9}, 16},
      {"three symbols", {1, 1, 1}, 16},
      {"uniform 510", std::vector<uint32_t>(510, 1), 16},
      {"fibonacci cut to 16", fibonacci, 16},
      {"fibonacci cut to 7", std::vector<uint32_t>(fibonacci.begin(), fibonacci.begin() + 19), 7},
      {"19 symbols in 5 bits", std::vector<uint32_t>(fibonacci.begin(), fibonacci.begin() + 19), 5},
      {"scattered", scattered, 16},
      {"huge counts", {0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1, 0xFFFFFFFFu}, 16},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> lengths = huffman_code_lengths(c.frequencies, c.max_length);
    ASSERT_EQ(lengths.size(), c.frequencies.size()) << c.name;
    for (size_t s = 0; s < lengths.size(); ++s) {
      EXPECT_EQ(lengths[s] == 0, c.frequencies[s] == 0) << c.name << " symbol " << s;
      EXPECT_LE(lengths[s], c.max_length) << c.name << " symbol " << s;
      for (size_t t = 0; t < lengths.size(); ++t) {
        if (c.frequencies[s] > c.frequencies[t] && c.frequencies[t] > 0) {
          EXPECT_LE(lengths[s], lengths[t]) << c.name << ": more frequent symbol " << s
                                            << " has a longer code than " << t;
        }
      }
    }
    EXPECT_EQ(kraft_sum(lengths, c.max_length), uint64_t{1} << c.max_length) << c.name;
  }
}

TEST(HuffmanLengths, UnlimitedCodeIsOptimal) {
  // Frequencies 1, 1, 2, 4: the optimal code has lengths 3, 3, 2, 1.
  EXPECT_EQ(huffman_code_lengths(std::vector<uint32_t>{1, 1, 2, 4}, 16),
            (std::vector<uint8_t>{3, 3, 2, 1}));
  // Equal frequencies in a power of two: all the same length.
  EXPECT_EQ(huffman_code_lengths(std::vector<uint32_t>(8, 3), 16), std::vector<uint8_t>(8, 3));
}

TEST(HuffmanLengths, NoneOrOneUsedSymbol) {
  EXPECT_EQ(huffman_code_lengths(std::vector<uint32_t>(5, 0), 16), std::vector<uint8_t>(5, 0));
  EXPECT_EQ(huffman_code_lengths(std::vector<uint32_t>{0, 0, 9, 0}, 16),
            (std::vector<uint8_t>{0, 0, 1, 0}));
}

TEST(HuffmanLengths, CanonicalCodesAreShortestFirstThenInSymbolOrder) {
  // Lengths 3, 3, 3, 3, 3, 2, 4, 4 give 010, 011, 100, 101, 110, 00, 1110, 1111.
  const std::vector<uint8_t> lengths = {3, 3, 3, 3, 3, 2, 4, 4};
  EXPECT_EQ(canonical_codes(lengths),
            (std::vector<uint16_t>{0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111}));
}

// ---------------------------------------------------------------------------
// Bit output.

TEST(BitWriter, MostSignificantBitFirstAndZeroPadded) {
  BitWriter writer;
  writer.put(0b101, 3);
  writer.put(0x1234, 16);
  writer.put(1, 1);
  EXPECT_EQ(writer.bit_count(), 20u);
  // 101 0001 0010 0011 0100 1 -> 1010 0010 | 0100 0110 | 1001 (0000)
  EXPECT_EQ(writer.finish(), (Bytes{0xA2, 0x46, 0x90}));

  // Every width from 0 to 32, so words leave with every number of bits
  // waiting, against a plain bit-by-bit copy.
  BitWriter wide;
  std::vector<int> bits;
  std::mt19937 generator(5);
  for (int round = 0; round < 300; ++round) {
    const int count = round % 33;
    const uint32_t value = static_cast<uint32_t>(generator());
    wide.put(value, count);
    for (int b = count - 1; b >= 0; --b) bits.push_back((value >> b) & 1);
  }
  EXPECT_EQ(wide.bit_count(), bits.size());
  const Bytes packed = wide.finish();
  ASSERT_EQ(packed.size(), (bits.size() + 7) / 8);
  for (size_t i = 0; i < packed.size() * 8; ++i) {
    const int expected = i < bits.size() ? bits[i] : 0;
    ASSERT_EQ((packed[i / 8] >> (7 - i % 8)) & 1, expected) << "bit " << i;
  }
}

}  // namespace
}  // namespace ruvedi::pack
