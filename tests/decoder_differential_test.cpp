// The program's decoder against the model decoder (today's decoder, kept in
// tests/support/model): both run the same sequences of entries over the same
// file bytes and must print the same text (byte counts, progress displays,
// verdicts), hand on the same bytes, leave the file at the same position
// after every entry, leave the same window behind and end the same way.
//
// Streams come from three places: the packer's compressor (valid data of every
// level), random token streams built bit by bit (matches reaching back into
// the window the previous entries left, blocks of every size, codes of every
// length up to 16 bits, last matches past the original size), and hand-made streams for the forms an encoder
// never writes. Each is also damaged: bits flipped, data cut short so that
// supplied zero bytes follow, the file ending before the data (0xFF), a wrong
// password.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/garble.h"
#include "pack/compressor/compressor.h"
#include "pack/output/archive_writer.h"
#include "support/differential.h"
#include "support/sample_data.h"
#include "support/stream_builder.h"

namespace ruvedi::test {
namespace {

constexpr uint32_t kWindow = format::kWindowSize;
constexpr const char* kPassword = "Secret-42";
constexpr uint8_t kModifier = 0x3C;

class DecoderDifferential : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { crc_make_table(); }

  // Runs both decoders and expects the same; returns how the model ended.
  static SequenceEnd expect_same(const DecoderSequence& sequence, const std::string& what) {
    DecoderRun model = run_model_decoder(sequence);
    DecoderRun program = run_program_decoder(sequence);
    EXPECT_EQ(compare_runs(model, program), "") << what;
    return model.end;
  }
};

// Appends an entry whose data are bytes, garbled with the run's password when asked.
DecodedEntry add_entry(DecoderSequence& sequence, uint8_t method, std::vector<uint8_t> data, uint32_t original_size,
                       uint32_t file_crc, bool garbled = false) {
  if (garbled) garble(data, sequence.password.c_str(), kModifier);
  DecodedEntry entry;
  entry.method = method;
  entry.garbled = garbled;
  entry.garble_modifier = kModifier;
  entry.compressed_size = static_cast<uint32_t>(data.size());
  entry.original_size = original_size;
  entry.file_crc = file_crc;
  sequence.file.insert(sequence.file.end(), data.begin(), data.end());
  sequence.entries.push_back(entry);
  return entry;
}

DecodedEntry add_stored(DecoderSequence& sequence, const std::vector<uint8_t>& data, bool garbled = false) {
  return add_entry(sequence, 0, data, static_cast<uint32_t>(data.size()), crc32_of(data), garbled);
}

DecodedEntry add_compressed(DecoderSequence& sequence, const std::vector<uint8_t>& data, int level,
                            bool garbled = false) {
  return add_entry(sequence, static_cast<uint8_t>(level), pack::compress(data, level),
                   static_cast<uint32_t>(data.size()), crc32_of(data), garbled);
}

// A random stream of tokens with full codes: literals and matches of any
// length at any position, so the first ones reach into the window the
// previous entries left.
std::vector<Block> random_blocks(std::mt19937& random, size_t symbols) {
  std::vector<Block> blocks;
  while (symbols > 0) {
    size_t count = std::min<size_t>(symbols, 1 + random() % 20000);
    std::vector<Token> tokens;
    for (size_t i = 0; i < count; ++i) {
      switch (random() % 4) {
        case 0:
          tokens.push_back(match(3 + static_cast<int>(random() % 254), static_cast<int>(random() % kWindow)));
          break;
        case 1:
          tokens.push_back(match(3 + static_cast<int>(random() % 30), static_cast<int>(random() % 16)));
          break;
        default:
          tokens.push_back(lit(static_cast<int>(random() % 256)));
      }
    }
    if (random() % 2 == 0) {
      blocks.push_back(full_block(std::move(tokens)));
    } else {
      // Codes from skewed random weights: lengths of up to 16 bits in both
      // codes, long ones next to long ones, as a real encoder seldom makes them.
      auto random_exponent = [&random](size_t) { return random() % 21; };
      SentCode literal_code = weighted_code(510, random_exponent);
      SentCode position_code = weighted_code(17, random_exponent);
      blocks.push_back(Block{all_pre_code(), literal_code, position_code, std::move(tokens), std::nullopt});
    }
    symbols -= count;
  }
  return blocks;
}

// ---- Valid data -------------------------------------------------------------------

TEST_F(DecoderDifferential, CompressorOutputAtEveryLevelAloneAndInSequences) {
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    DecoderSequence sequence;
    sequence.password = kPassword;
    sequence.progress = round % 3 != 0;
    int entries = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < entries; ++e) {
      size_t size = random() % 3 == 0 ? random() % 300 : random() % 240000;
      std::vector<uint8_t> data = random() % 2 ? text_bytes(size, random()) : random_bytes(size, random());
      bool garbled = random() % 3 == 0;
      switch (random() % 5) {
        case 0:
          add_stored(sequence, data, garbled);
          break;
        case 1: {
          add_compressed(sequence, data, 1 + static_cast<int>(random() % 3), garbled);
          sequence.entries.back().pass_over = true;
          break;
        }
        default:
          add_compressed(sequence, data, 1 + static_cast<int>(random() % 3), garbled);
      }
    }
    expect_same(sequence, "round " + std::to_string(round));
  }
}

// Random tokens, the first matches reaching into the window earlier entries
// left: after a stored entry (which fills the window from its start, chunk by
// chunk), a compressed one, a garbled one, one passed over, one ending
// mid-window. Original sizes a little short of the tokens make the last match
// run past them; a little long, the decoder goes on into supplied zero bytes.
TEST_F(DecoderDifferential, RandomTokenStreamsAfterEveryKindOfEntry) {
  std::mt19937 random(5);
  for (int round = 0; round < 60; ++round) {
    DecoderSequence sequence;
    sequence.password = kPassword;
    sequence.progress = true;
    switch (round % 5) {
      case 0:
        add_stored(sequence, text_bytes(kWindow + 1 + random() % 60000, random()));
        break;
      case 1:
        add_compressed(sequence, random_bytes(random() % 90000, random()), 2);
        break;
      case 2:
        add_compressed(sequence, text_bytes(random() % 90000, random()), 1, true);
        break;
      case 3:
        add_compressed(sequence, text_bytes(50000, random()), 3);
        add_stored(sequence, text_bytes(3000, random()));
        sequence.entries.back().pass_over = true;
        break;
      case 4:
        add_stored(sequence, random_bytes(12345, random()));
        break;
    }
    std::vector<Block> blocks = random_blocks(random, 1 + random() % 60000);
    size_t size = decoded_size(blocks);
    int64_t shift = static_cast<int64_t>(random() % 3) - 1;  // -1: the last match runs past; +1: zeros follow
    uint32_t original = static_cast<uint32_t>(std::max<int64_t>(0, static_cast<int64_t>(size) + shift * (1 + random() % 40)));
    add_entry(sequence, 1, encode(blocks), original, 0, round % 7 == 0);
    expect_same(sequence, "round " + std::to_string(round));
  }
}

// ---- Forms an encoder never writes ------------------------------------------------

struct HandMadeCase {
  const char* name;
  std::vector<Block> blocks;
  uint32_t original_size;
};

std::vector<HandMadeCase> hand_made_cases() {
  std::vector<HandMadeCase> cases;
  // Block count 0: 65536 symbols in one block.
  {
    std::vector<Token> tokens(65536, lit('z'));
    for (size_t i = 0; i < tokens.size(); i += 97) tokens[i] = match(5, static_cast<int>(i % 5000));
    Block block = full_block(tokens);
    block.count = 0;
    cases.push_back({"block count 0", {block, full_block({lit('!'), lit('?')})}, 0});
  }
  // Single-symbol codes: no bits at all per literal, so the output runs over
  // many windows and chunks without input; matches with a single position.
  cases.push_back({"single-symbol literal code", {Block{kFullPre, single('A'), kFullPosition, {}, 7}}, 300000});
  {
    Lengths lengths(510, 0);
    lengths['x'] = 1;
    lengths[256 + 7] = 1;  // a match of 10
    cases.push_back({"single-symbol position code",
                     {Block{all_pre_code(), code(lengths), single(15), {lit('x'), match(10, 26623), lit('x')}, std::nullopt}},
                     0});
  }
  // A pre-code that only says "one zero length": a literal code without symbols.
  cases.push_back({"single-symbol pre-code",
                   {Block{single(0), literal_ops(5, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}), kFullPosition, {}, 1}},
                   1});
  // Matches at the window's far end, at every window boundary and across chunks.
  {
    std::vector<Token> tokens;
    for (int i = 0; i < 2000; ++i) tokens.push_back(match(256, i % 2 ? 26623 : 255));
    cases.push_back({"long matches over windows and chunks", {full_block(tokens)}, 0});
  }
  {
    std::vector<Token> tokens{match(200, 26623)};
    for (int i = 0; i < 26624 - 200 - 3; ++i) tokens.push_back(lit(i & 0xFF));
    tokens.push_back(match(3, 0));  // ends on the boundary
    tokens.push_back(match(7, 1));
    cases.push_back({"a match ending on a window boundary", {full_block(tokens)}, 0});
  }
  // Codes that fail only when looked up.
  cases.push_back({"position code without symbols, no match",
                   {Block{kFullPre, full_literal_code(), code(Lengths(17, 0), 17), {lit('a'), lit('b')}, std::nullopt}},
                   0});
  // lit(257) sends symbol 257, a match of 4, without a position after it.
  cases.push_back({"position code without symbols, a match",
                   {Block{kFullPre, full_literal_code(), code(Lengths(17, 0), 17), {lit('a'), lit(257)}, std::nullopt}},
                   5});
  cases.push_back({"single-symbol literal code naming no symbol", {Block{kFullPre, single(510), kFullPosition, {}, 3}}, 5});
  cases.push_back({"single-symbol position code naming no symbol",
                   {Block{kFullPre, full_literal_code(), single(17), {lit('a'), match(4, 0)}, std::nullopt}},
                   0});
  cases.push_back({"single-symbol pre-code naming no symbol",
                   {Block{single(19), full_literal_code(), kFullPosition, {lit('a')}, std::nullopt}}, 0});
  // Damage found while reading a block header, after whole windows went out.
  {
    std::vector<Token> tokens(60000, lit('q'));
    cases.push_back({"a bad second block after two windows",
                     {full_block(tokens), Block{code(lengths_of(19, {{3, 2}, {4, 2}, {5, 2}})), single(5),
                                                 kFullPosition, {lit('a')}, std::nullopt}},
                     0});
  }
  {
    std::vector<Token> tokens(70000, lit('q'));
    tokens.push_back(match(3, 40000));
    cases.push_back({"a position past the window after two windows", {full_block(tokens)}, 0});
  }
  // Codes of every length up to 16, the long ones spread over the symbols, so
  // that both tables need sub-tables holding codes of mixed lengths (several
  // of them for the literal/length code), and every code is used.
  {
    SentCode literal_code = weighted_code(510, [](size_t s) { return (s * 7919) % 21; });
    SentCode position_code = weighted_code(17, [](size_t s) { return 16 - s; });
    cases.push_back({"codes of up to 16 bits in sub-tables",
                     {Block{all_pre_code(), literal_code, position_code, every_symbol_tokens(8000), std::nullopt},
                      full_block({lit('!'), match(4, 3)})},
                     0});
  }
  cases.push_back({"a length field of 20",
                   {Block{code(lengths_of(19, {{3, 20}, {4, 1}})), single(5), kFullPosition, {}, 1}}, 1});
  return cases;
}

TEST_F(DecoderDifferential, HandMadeStreamsPlainGarbledCutShortAndPastTheEnd) {
  for (const HandMadeCase& c : hand_made_cases()) {
    std::vector<uint8_t> stream = encode(c.blocks);
    uint32_t original = c.original_size != 0 ? c.original_size : static_cast<uint32_t>(decoded_size(c.blocks));
    for (int form = 0; form < 4; ++form) {
      DecoderSequence sequence;
      sequence.password = kPassword;
      add_stored(sequence, text_bytes(40000, 3));
      bool garbled = form == 1 || form == 3;
      DecodedEntry entry = add_entry(sequence, 1, stream, original, 0, garbled);
      if (form >= 2) {
        // form 2: data cut short (zeros supplied); form 3: the file ends first (0xFF).
        if (form == 2) sequence.entries.back().compressed_size = entry.compressed_size / 2;
        if (form == 3) sequence.entries.back().compressed_size = entry.compressed_size + 1000;
      } else {
        add_stored(sequence, text_bytes(100, 4));  // the next entry starts where this one stopped
      }
      expect_same(sequence, std::string(c.name) + ", form " + std::to_string(form));
    }
  }
}

// ---- Damage --------------------------------------------------------------------------

TEST_F(DecoderDifferential, DamagedStreamsAndWrongPasswords) {
  std::mt19937 random(23);
  int bad = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> data = text_bytes(100 + random() % 80000, random());
    std::vector<uint8_t> stream = pack::compress(data, 1 + static_cast<int>(random() % 3));
    if (stream.empty()) continue;
    int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) stream[random() % stream.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    DecoderSequence sequence;
    sequence.password = kPassword;
    sequence.progress = true;
    add_entry(sequence, 1, stream, static_cast<uint32_t>(data.size()), crc32_of(data), round % 4 == 0);
    if (round % 8 == 0) sequence.password = "wrong";
    if (round % 5 == 0) sequence.entries.back().compressed_size -= static_cast<uint32_t>(random() % stream.size());
    if (round % 6 == 0) sequence.file.resize(sequence.file.size() - random() % sequence.file.size());
    add_stored(sequence, text_bytes(50, 1));
    if (expect_same(sequence, "round " + std::to_string(round)) == SequenceEnd::kBadData) ++bad;
  }
  EXPECT_GT(bad, 0) << "no damaged stream reached bad data: the damage is too mild to test that path";
}

TEST_F(DecoderDifferential, RandomBytesAsStreams) {
  std::mt19937 random(31);
  for (int round = 0; round < 400; ++round) {
    DecoderSequence sequence;
    sequence.password = kPassword;
    add_entry(sequence, 1, random_bytes(random() % 400, random()), random() % 100000, 0, round % 3 == 0);
    add_stored(sequence, random_bytes(10, 2));
    expect_same(sequence, "round " + std::to_string(round));
  }
}

// Streams of a few bytes: the bit buffer is filled byte by byte from them and
// then from the supplied zero bytes, where the fast loop takes over. With a
// single-symbol literal code, whose symbols take no bits, the bit buffer
// stays as full as that byte-by-byte filling left it.
TEST_F(DecoderDifferential, TinyStreamsThenSuppliedZeros) {
  for (int lead = 0; lead < 24; ++lead) {
    std::vector<Token> tokens;
    for (int i = 0; i < lead; ++i) tokens.push_back(lit(i % 2 ? 'B' : 'A'));
    Lengths two(510, 0);
    two['A'] = two['B'] = 1;
    Block first{all_pre_code(), code(two), kFullPosition, tokens, std::nullopt};
    Block second{single(0), single('C'), single(0), {}, 40};
    std::vector<Block> blocks{second};
    if (lead > 0) blocks.insert(blocks.begin(), first);
    DecoderSequence sequence;
    add_entry(sequence, 1, encode(blocks), static_cast<uint32_t>(lead + 5000), 0);
    add_stored(sequence, random_bytes(10, 2));
    expect_same(sequence, "lead " + std::to_string(lead));
  }

  std::mt19937 random(41);
  for (int round = 0; round < 300; ++round) {
    DecoderSequence sequence;
    sequence.password = kPassword;
    std::vector<uint8_t> stream = random_bytes(round % 17, random());
    if (round % 2 == 0 && !stream.empty()) stream[0] = 0;  // a block count of 0 or a small one
    add_entry(sequence, 1, stream, 1000 + random() % 200000, 0, round % 3 == 0);
    add_stored(sequence, random_bytes(10, 2));
    expect_same(sequence, "round " + std::to_string(round));
  }
}

// A stored entry whose file ends inside it, at and between window boundaries.
TEST_F(DecoderDifferential, StoredEntriesCutShort) {
  for (size_t cut : {0u, 1u, 26624u, 26625u, 106496u, 130000u}) {
    DecoderSequence sequence;
    add_stored(sequence, text_bytes(140000, 9));
    sequence.file.resize(cut);
    expect_same(sequence, "cut at " + std::to_string(cut));
  }
}

}  // namespace
}  // namespace ruvedi::test
