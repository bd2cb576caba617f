// Writing one block of compressed data (layout in block_encoder.h).
//
// The codes are plain Huffman codes of the block's own symbol counts. The two
// small codes (pre-code and position code) send each length in a field that
// grows with the length (3 bits up to 6, then one bit more per step), so for
// them every length limit from the smallest possible up to 16 is tried and
// the one with the fewest bits in total (lengths plus coded symbols) is kept.
#include "pack/compressor/block_encoder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <vector>

#include "archive/format.h"
#include "pack/compressor/huffman_lengths.h"

namespace ruvedi::pack {

namespace {

constexpr int kMaxCodeLength = format::kMaxCodeLength;          // 16
constexpr int kLiteralSymbols = format::kLiteralLengthSymbols;  // 510
constexpr int kPositionSymbols = format::kPositionSymbols;      // 17
constexpr int kPreCodeSymbols = format::kPreCodeSymbols;        // 19
constexpr int kSmallCountBits = 5;                              // count field of the small codes
constexpr int kLiteralCountBits = 9;  // count field of the literal/length code
constexpr int kZeroRunIndex = 3;      // pre-code: zero-run field after the third length
constexpr int kZeroRunBits = 2;       // ... of up to 3 zero lengths

// Pre-code symbols for the literal/length code lengths.
constexpr int kOneZero = 0;
constexpr int kShortZeroRun = 1;       // + 4 bits: 3..18 zeros
constexpr int kLongZeroRun = 2;        // + 9 bits: 20..531 zeros
constexpr int kFirstLengthSymbol = 3;  // 3..18: lengths 1..16
constexpr int kShortRunMin = 3, kShortRunMax = 18;
constexpr int kLongRunMin = 20, kLongRunMax = 531;

struct Code {
  std::vector<uint8_t> lengths;
  std::vector<uint16_t> codes;
  int single_symbol = -1;  // >= 0: sent in the single-symbol form, no bits per use

  void put(BitWriter& out, int symbol) const {
    if (single_symbol >= 0) return;
    const size_t index = static_cast<size_t>(symbol);
    out.put(codes[index], lengths[index]);
  }
};

// One symbol of the pre-coded length list with its extra field.
struct PreCodeItem {
  uint8_t symbol;
  uint8_t extra_bits;
  uint16_t extra;
};

int length_field_bits(int length) { return length < 7 ? 3 : length - 3; }

size_t sent_count(const std::vector<uint8_t>& lengths) {
  size_t n = lengths.size();
  while (n > 0 && lengths[n - 1] == 0) --n;
  return n;
}

// The number of zero lengths the pre-code's zero-run field skips after its
// third length: at most 3, and (the last sent length being nonzero) never
// past the count.
int zero_run_after_third(const std::vector<uint8_t>& lengths, size_t n) {
  int run = 0;
  while (run < 3 && kZeroRunIndex + run < static_cast<int>(n) &&
         lengths[static_cast<size_t>(kZeroRunIndex + run)] == 0) {
    ++run;
  }
  return run;
}

uint64_t small_code_header_bits(const std::vector<uint8_t>& lengths, bool has_zero_run) {
  const size_t n = sent_count(lengths);
  uint64_t bits = kSmallCountBits;
  for (size_t i = 0; i < n; ++i) {
    bits += static_cast<uint64_t>(length_field_bits(lengths[i]));
    if (has_zero_run && i + 1 == kZeroRunIndex) {
      bits += kZeroRunBits;
      i += static_cast<size_t>(zero_run_after_third(lengths, n));
    }
  }
  return bits;
}

int used_symbols(std::span<const uint32_t> frequencies, int* last_used) {
  int used = 0;
  for (size_t s = 0; s < frequencies.size(); ++s) {
    if (frequencies[s] > 0) {
      ++used;
      *last_used = static_cast<int>(s);
    }
  }
  return used;
}

// A small code for the frequencies, with the length limit that costs least.
Code make_small_code(std::span<const uint32_t> frequencies, bool has_zero_run) {
  Code code;
  int last_used = 0;
  const int used = used_symbols(frequencies, &last_used);
  if (used <= 1) {
    code.single_symbol = last_used;  // symbol 0 stands in when nothing is used
    return code;
  }
  const int shortest_limit = std::bit_width(static_cast<unsigned>(used - 1));
  uint64_t best_bits = UINT64_MAX;
  for (int limit = std::max(shortest_limit, 1); limit <= kMaxCodeLength; ++limit) {
    std::vector<uint8_t> lengths = huffman_code_lengths(frequencies, limit);
    uint64_t bits = small_code_header_bits(lengths, has_zero_run);
    for (size_t s = 0; s < lengths.size(); ++s) bits += uint64_t{frequencies[s]} * lengths[s];
    // Once the plain Huffman code fits, higher limits give the same lengths.
    const bool unlimited = *std::max_element(lengths.begin(), lengths.end()) < limit;
    if (bits < best_bits) {
      best_bits = bits;
      code.lengths = std::move(lengths);
    }
    if (unlimited) break;
  }
  code.codes = canonical_codes(code.lengths);
  return code;
}

void write_length_field(BitWriter& out, int length) {
  if (length < 7) {
    out.put(static_cast<uint32_t>(length), 3);
  } else {
    // 111, then length - 7 one bits, then a zero bit.
    const int ones = 3 + (length - 7);
    out.put(((1u << ones) - 1) << 1, ones + 1);
  }
}

void write_small_code(BitWriter& out, const Code& code, bool has_zero_run) {
  if (code.single_symbol >= 0) {
    out.put(0, kSmallCountBits);
    out.put(static_cast<uint32_t>(code.single_symbol), kSmallCountBits);
    return;
  }
  const size_t n = sent_count(code.lengths);
  out.put(static_cast<uint32_t>(n), kSmallCountBits);
  for (size_t i = 0; i < n; ++i) {
    write_length_field(out, code.lengths[i]);
    if (has_zero_run && i + 1 == kZeroRunIndex) {
      const int run = zero_run_after_third(code.lengths, n);
      out.put(static_cast<uint32_t>(run), kZeroRunBits);
      i += static_cast<size_t>(run);
    }
  }
}

// The literal/length code lengths as pre-code items, up to the last nonzero one.
std::vector<PreCodeItem> pre_code_items(const std::vector<uint8_t>& lengths, size_t n) {
  std::vector<PreCodeItem> items;
  for (size_t i = 0; i < n;) {
    if (lengths[i] != 0) {
      items.push_back({static_cast<uint8_t>(kFirstLengthSymbol - 1 + lengths[i]), 0, 0});
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < n && lengths[i + run] == 0) ++run;
    i += run;
    while (run > 0) {
      if (run >= kLongRunMin) {
        const size_t take = std::min<size_t>(run, kLongRunMax);
        items.push_back({kLongZeroRun, 9, static_cast<uint16_t>(take - kLongRunMin)});
        run -= take;
      } else if (run >= kShortRunMin) {
        // 19 zeros have no run symbol of their own: 18 now, one below.
        const size_t take = std::min<size_t>(run, kShortRunMax);
        items.push_back({kShortZeroRun, 4, static_cast<uint16_t>(take - kShortRunMin)});
        run -= take;
      } else {
        items.push_back({kOneZero, 0, 0});
        --run;
      }
    }
  }
  return items;
}

// A block's three codes, made from its symbol counts.
struct BlockCodes {
  Code literal;
  std::vector<PreCodeItem> items;  // the literal/length code lengths, pre-coded
  Code pre_code;
  Code position;
};

BlockCodes make_block_codes(const SymbolCounts& counts) {
  BlockCodes b;
  int last_literal = 0;
  if (used_symbols(counts.literal, &last_literal) == 1) {
    b.literal.single_symbol = last_literal;
  } else {
    b.literal.lengths = huffman_code_lengths(counts.literal, kMaxCodeLength);
    b.literal.codes = canonical_codes(b.literal.lengths);
    b.items = pre_code_items(b.literal.lengths, sent_count(b.literal.lengths));
  }
  std::vector<uint32_t> pre_code_frequencies(kPreCodeSymbols, 0);
  for (const PreCodeItem& item : b.items) ++pre_code_frequencies[item.symbol];
  b.pre_code = make_small_code(pre_code_frequencies, true);
  b.position = make_small_code(counts.position, false);
  return b;
}

uint64_t coded_bits(std::span<const uint32_t> frequencies, const Code& code) {
  if (code.single_symbol >= 0) return 0;
  uint64_t bits = 0;
  for (size_t s = 0; s < frequencies.size(); ++s) bits += uint64_t{frequencies[s]} * code.lengths[s];
  return bits;
}

uint64_t small_code_bits(const Code& code, bool has_zero_run) {
  if (code.single_symbol >= 0) return 2 * kSmallCountBits;
  return small_code_header_bits(code.lengths, has_zero_run);
}

}  // namespace

void SymbolCounts::add(std::span<const Token> tokens) {
  for (const Token& token : tokens) {
    ++literal[token.symbol];
    if (is_match(token)) ++position[static_cast<size_t>(position_symbol(token.position))];
  }
}

SymbolCounts SymbolCounts::minus(const SymbolCounts& earlier) const {
  SymbolCounts rest;
  for (size_t s = 0; s < literal.size(); ++s) rest.literal[s] = literal[s] - earlier.literal[s];
  for (size_t s = 0; s < position.size(); ++s) rest.position[s] = position[s] - earlier.position[s];
  return rest;
}

uint64_t block_bits(const SymbolCounts& counts) {
  const BlockCodes b = make_block_codes(counts);
  uint64_t bits = 16 + small_code_bits(b.pre_code, true) + small_code_bits(b.position, false);
  if (b.literal.single_symbol >= 0) {
    bits += 2 * kLiteralCountBits;
  } else {
    bits += kLiteralCountBits;
    for (const PreCodeItem& item : b.items) {
      if (b.pre_code.single_symbol < 0) bits += b.pre_code.lengths[item.symbol];
      bits += item.extra_bits;
    }
  }
  bits += coded_bits(counts.literal, b.literal);
  bits += coded_bits(counts.position, b.position);
  for (int symbol = 2; symbol < kPositionSymbols; ++symbol) {
    bits += uint64_t{counts.position[static_cast<size_t>(symbol)]} * static_cast<unsigned>(symbol - 1);
  }
  return bits;
}

void encode_block(BitWriter& out, std::span<const Token> tokens) {
  assert(!tokens.empty() && tokens.size() <= kMaxBlockTokens);
  SymbolCounts counts;
  counts.add(tokens);
  const BlockCodes b = make_block_codes(counts);
  const Code& literal = b.literal;
  const Code& pre_code = b.pre_code;
  const Code& position = b.position;

  out.put(static_cast<uint32_t>(tokens.size()), 16);
  write_small_code(out, pre_code, true);
  if (literal.single_symbol >= 0) {
    out.put(0, kLiteralCountBits);
    out.put(static_cast<uint32_t>(literal.single_symbol), kLiteralCountBits);
  } else {
    out.put(static_cast<uint32_t>(sent_count(literal.lengths)), kLiteralCountBits);
    for (const PreCodeItem& item : b.items) {
      pre_code.put(out, item.symbol);
      out.put(item.extra, item.extra_bits);
    }
  }
  write_small_code(out, position, false);

  for (const Token& token : tokens) {
    literal.put(out, token.symbol);
    if (!is_match(token)) continue;
    const int symbol = position_symbol(token.position);
    position.put(out, symbol);
    if (symbol > 1) out.put(token.position - (1u << (symbol - 1)), symbol - 1);
  }
}

}  // namespace ruvedi::pack
