// Writing one block of compressed data: the block header with its three
// static Huffman codes, then the block's symbols.
//
// Block layout, in bit-stream order (values most significant bit first):
//   16 bits  number of literal/length symbols in the block (1..65535 here;
//            the decoder would take 0 as 65536)
//   pre-code (19 symbols)    small-code form, 5-bit count, zero-run field
//                            after the third length
//   literal/length code      9-bit count n, then n lengths coded with the
//                            pre-code: 0 = one zero, 1 + 4 bits = 3..18
//                            zeros, 2 + 9 bits = 20..531 zeros, 3..18 = one
//                            length of 1..16
//   position code (17)       small-code form, 5-bit count
//   symbols                  each literal/length code; after a match symbol
//                            the position code and its extra bits
// Small-code form: count n, then n length fields (0..6 in 3 bits; 7..16 as
// 111, length - 7 one bits and a zero bit). A count of 0 is the single-symbol
// form: the symbol follows in the count's width and costs no bits per use;
// the literal/length code has the same form with 9-bit fields.
// Position symbols: 0 is position 0; j in 1..16 covers 2^(j-1) up to
// 2^j - 1, with j - 1 extra bits.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "pack/compressor/bit_writer.h"
#include "pack/compressor/token.h"

namespace ruvedi::pack {

// Largest block this encoder writes: the count is sent in 16 bits.
inline constexpr size_t kMaxBlockTokens = 65535;

// How often each literal/length symbol and each position symbol occurs in
// some tokens: all a block's codes and its size depend on.
struct SymbolCounts {
  std::array<uint32_t, format::kLiteralLengthSymbols> literal{};
  std::array<uint32_t, format::kPositionSymbols> position{};

  void add(std::span<const Token> tokens);
  // The counts of the tokens counted here but not in `earlier` (which
  // counted a beginning of the same tokens).
  SymbolCounts minus(const SymbolCounts& earlier) const;
};

// Writes one block holding tokens (1..kMaxBlockTokens of them).
void encode_block(BitWriter& out, std::span<const Token> tokens);

// The number of bits encode_block would write for tokens with these counts,
// header included.
uint64_t block_bits(const SymbolCounts& counts);

}  // namespace ruvedi::pack
