// Compressed entry data built bit by bit, for tests that need the shapes of
// the data format an encoder seldom or never writes: single-symbol codes, the
// pre-code's zero-run field, long zero runs and length fields, any block
// count, and damage of every kind. Each code is given as its list of lengths
// (or as a single-symbol form), codes are assigned canonically, and the
// tokens are sent with them as they stand, valid or not.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "pack/compressor/huffman_lengths.h"

namespace ruvedi::test {

// ---- Bits ---------------------------------------------------------------------

class BitStream {
 public:
  void put(uint32_t value, int count) {  // most significant bit first
    for (int i = count - 1; i >= 0; --i) {
      pending_ = static_cast<uint8_t>((pending_ << 1) | ((value >> i) & 1));
      if (++pending_count_ == 8) {
        bytes_.push_back(pending_);
        pending_ = 0;
        pending_count_ = 0;
      }
    }
  }
  std::vector<uint8_t> finish() {
    if (pending_count_ > 0) put(0, 8 - pending_count_);
    return bytes_;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint8_t pending_ = 0;
  int pending_count_ = 0;
};

using Lengths = std::vector<int>;

inline Lengths lengths_of(size_t symbols, const std::map<int, int>& nonzero) {
  Lengths lengths(symbols, 0);
  for (auto [symbol, length] : nonzero) lengths[static_cast<size_t>(symbol)] = length;
  return lengths;
}

// Canonical codes: by length, then by symbol; each the previous plus one.
inline std::vector<uint32_t> canonical_codes(const Lengths& lengths) {
  std::vector<uint32_t> codes(lengths.size(), 0);
  uint32_t code = 0;
  for (int length = 1; length <= 20; ++length) {
    for (size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] == length) codes[s] = code++;
    }
    code <<= 1;
  }
  return codes;
}

// How one code of a block is sent.
struct SentCode {
  Lengths lengths;                // one per symbol; what the lengths say
  int single = -1;                // >= 0: the single-symbol form with this value
  int count = -1;                 // >= 0: the count field as sent (else up to the last nonzero length)
  int zero_run = -1;              // pre-code: the 2-bit field as sent (else the zeros that follow)
  std::vector<std::pair<int, int>> ops;  // literal code: pre-code symbols and extra values as sent
  mutable std::vector<uint32_t> codes;   // canonical codes, made on first use

  void emit(BitStream& bits, int symbol) const {
    if (single >= 0) return;  // a single-symbol code costs no bits
    ASSERT_GT(lengths.at(static_cast<size_t>(symbol)), 0) << "symbol " << symbol << " has no code";
    if (codes.empty()) codes = canonical_codes(lengths);
    bits.put(codes[static_cast<size_t>(symbol)], lengths[static_cast<size_t>(symbol)]);
  }
  int sent_count() const {
    if (count >= 0) return count;
    int n = 0;
    for (size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] != 0) n = static_cast<int>(s) + 1;
    }
    return n;
  }
  int length_at(int i) const { return i < static_cast<int>(lengths.size()) ? lengths[static_cast<size_t>(i)] : 0; }
};

inline SentCode code(Lengths lengths, int count = -1) {
  SentCode c;
  c.lengths = std::move(lengths);
  c.count = count;
  return c;
}
inline SentCode single(int value) {
  SentCode c;
  c.single = value;
  return c;
}
inline SentCode with_zero_run(SentCode c, int zero_run) {
  c.zero_run = zero_run;
  return c;
}
// A literal/length code sent as these pre-code symbols and extra values.
inline SentCode literal_ops(int count, std::vector<std::pair<int, int>> ops) {
  SentCode c = code(Lengths(510, 0), count);
  c.ops = std::move(ops);
  return c;
}

// 0..6 in three bits; 7..19 as 111, (length - 7) ones and a zero; 20 as 111
// and thirteen ones, plus the one unexamined bit the reader also consumes.
inline void put_length_field(BitStream& bits, int length) {
  if (length < 7) return bits.put(static_cast<uint32_t>(length), 3);
  bits.put(7, 3);
  for (int i = 7; i < length && i < 20; ++i) bits.put(1, 1);
  bits.put(0, 1);
}

inline void put_small_code(BitStream& bits, const SentCode& sent, bool has_zero_run) {
  if (sent.single >= 0) {
    bits.put(0, 5);
    bits.put(static_cast<uint32_t>(sent.single), 5);
    return;
  }
  int n = sent.sent_count();
  bits.put(static_cast<uint32_t>(n), 5);
  int i = 0;
  while (i < n) {
    put_length_field(bits, sent.length_at(i));
    ++i;
    if (has_zero_run && i == 3) {
      int z = 0;
      while (z < 3 && i + z < n && sent.length_at(i + z) == 0) ++z;
      if (sent.zero_run >= 0) z = sent.zero_run;
      bits.put(static_cast<uint32_t>(z), 2);
      i += z;
    }
  }
}

inline void put_literal_code(BitStream& bits, const SentCode& sent, const SentCode& pre) {
  if (sent.single >= 0) {
    bits.put(0, 9);
    bits.put(static_cast<uint32_t>(sent.single), 9);
    return;
  }
  int n = sent.sent_count();
  bits.put(static_cast<uint32_t>(n), 9);
  auto op = [&](int symbol, int extra) {
    pre.emit(bits, symbol);
    if (symbol == 1) bits.put(static_cast<uint32_t>(extra), 4);
    if (symbol == 2) bits.put(static_cast<uint32_t>(extra), 9);
  };
  if (!sent.ops.empty()) {
    for (auto [symbol, extra] : sent.ops) op(symbol, extra);
    return;
  }
  auto has = [&](int symbol) { return pre.single == symbol || pre.length_at(symbol) > 0; };
  int i = 0;
  while (i < n) {
    if (sent.length_at(i) != 0) {
      op(sent.length_at(i) + 2, 0);
      ++i;
      continue;
    }
    int run = 0;
    while (i + run < n && sent.length_at(i + run) == 0) ++run;
    if (run >= 20 && has(2)) {
      int k = std::min(run, 531);
      op(2, k - 20);
      i += k;
    } else if (run >= 3 && has(1)) {
      int k = std::min(run, 18);
      op(1, k - 3);
      i += k;
    } else {
      op(0, 0);
      ++i;
    }
  }
}

// ---- Blocks and tokens ----------------------------------------------------------

struct Token {
  int literal = -1;  // a byte, or -1 for a match
  int length = 0;
  int position = 0;
};
inline Token lit(int byte) { return Token{byte, 0, 0}; }
inline Token match(int length, int position) { return Token{-1, length, position}; }

struct Block {
  SentCode pre;
  SentCode literal;
  SentCode position;
  std::vector<Token> tokens;
  std::optional<uint32_t> count;  // the 16-bit symbol count as sent
};

// Codes that hold every symbol: the literal/length code has symbols 0 and 1 in
// 8 bits and the other 508 in 9 (2/256 + 508/512 = 1); the position code 15
// symbols in 4 bits and two in 5. The pre-code holds just the two lengths.
inline const SentCode kFullPre = code(lengths_of(19, {{10, 1}, {11, 1}}));
// Every pre-code symbol, for literal/length codes of any shape: 13/16 + 6/32 = 1.
inline SentCode all_pre_code() {
  Lengths lengths(19, 4);
  for (size_t s = 13; s < 19; ++s) lengths[s] = 5;
  return code(lengths);
}
inline SentCode full_literal_code() {
  Lengths lengths(510, 9);
  lengths[0] = lengths[1] = 8;
  return code(lengths);
}
inline const SentCode kFullPosition = code(lengths_of(17, {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4},
                                            {8, 4}, {9, 4}, {10, 4}, {11, 4}, {12, 4}, {13, 4}, {14, 4},
                                            {15, 5}, {16, 5}}));

inline Block full_block(std::vector<Token> tokens) {
  return Block{kFullPre, full_literal_code(), kFullPosition, std::move(tokens), std::nullopt};
}

// A complete code over every one of `symbols` symbols, symbol s weighing
// 2^exponent(s) (exponents 0..20): lengths of up to 16 bits, the long ones
// wherever the small weights fall.
template <typename Exponent>
SentCode weighted_code(size_t symbols, Exponent exponent) {
  std::vector<uint32_t> weights(symbols);
  for (size_t s = 0; s < symbols; ++s) weights[s] = 1u << exponent(s);
  std::vector<uint8_t> lengths = pack::huffman_code_lengths(weights, 16);
  return code(Lengths(lengths.begin(), lengths.end()));
}

// count tokens taking every literal/length symbol in turn, and position
// symbols 0..15 in turn (16 lies wholly beyond the window).
inline std::vector<Token> every_symbol_tokens(int count) {
  std::vector<Token> tokens;
  for (int i = 0; i < count; ++i) {
    int symbol = (i * 37) % 510;
    int slot = i % 16;
    int position = slot == 0 ? 0 : std::min((1 << (slot - 1)) + i % (1 << (slot - 1)), 26623);
    tokens.push_back(symbol < 256 ? lit(symbol) : match(symbol - 253, position));
  }
  return tokens;
}

// The hardest data for the fast loop near the end of an input chunk: a block
// start, whose first symbol the careful step decodes (a match of 45 bits,
// which leaves few bits and so the longest refill when the loop enters), then
// a pass of a 16-bit literal and a 45-bit match, which makes both of a pass's
// refills, then tail literals of 8 bits. A first block of shift + 1 literals
// (shift of them 1 bit long) sets the bit alignment of that block start. The
// codes are chains, one symbol of each length and two of 16 bits; the matches
// reach 8193 bytes back, into the window's far end.
inline std::vector<Block> chunk_edge_blocks(int shift, int tail) {
  Lengths literal(510, 0);
  for (int length = 1; length <= 15; ++length) literal[static_cast<size_t>('a' + length - 1)] = length;
  literal['Z'] = 16;
  literal[256] = 16;  // a match of 3 bytes
  Lengths position(17, 0);
  for (int symbol = 0; symbol <= 13; ++symbol) position[static_cast<size_t>(symbol)] = symbol + 1;
  position[14] = 16;  // 8192 and up, with 13 extra bits
  position[15] = 15;
  position[16] = 16;
  auto block = [&](std::vector<Token> tokens) {
    return Block{all_pre_code(), code(literal), code(position), std::move(tokens), std::nullopt};
  };
  const Token long_match = match(3, 8192);  // 16 + 16 + 13 bits
  std::vector<Token> first(static_cast<size_t>(shift), lit('a'));
  first.push_back(lit('b'));
  std::vector<Token> second{long_match, lit('Z'), long_match};
  second.insert(second.end(), static_cast<size_t>(tail), lit('h'));
  return {block(first), block(second)};
}

// The bytes the blocks' tokens stand for.
inline size_t decoded_size(const std::vector<Block>& blocks) {
  size_t size = 0;
  for (const Block& block : blocks) {
    for (const Token& token : block.tokens) size += token.literal >= 0 ? 1 : static_cast<size_t>(token.length);
  }
  return size;
}

inline std::vector<uint8_t> encode(const std::vector<Block>& blocks) {
  BitStream bits;
  for (const Block& block : blocks) {
    bits.put(block.count.value_or(static_cast<uint32_t>(block.tokens.size())) & 0xFFFF, 16);
    put_small_code(bits, block.pre, true);
    put_literal_code(bits, block.literal, block.pre);
    put_small_code(bits, block.position, false);
    for (const Token& t : block.tokens) {
      if (t.literal >= 0) {
        block.literal.emit(bits, t.literal);
        continue;
      }
      block.literal.emit(bits, t.length + 253);
      int j = t.position == 0 ? 0 : std::bit_width(static_cast<unsigned>(t.position));
      block.position.emit(bits, j);
      if (j > 1) bits.put(static_cast<uint32_t>(t.position - (1 << (j - 1))), j - 1);
    }
  }
  return bits.finish();
}


}  // namespace ruvedi::test
