// Choosing where blocks end. Each block sends its own Huffman codes, so a
// run of tokens whose statistics change on the way (code, then tables, then
// strings in an executable; prose, then a listing) costs fewer bits as
// several blocks, each with codes fitted to its stretch, once the saving
// outweighs the extra headers.
//
// The split is recursive: a run is cut where its two sides, each coded
// alone, take the fewest bits, among the points a quarter, a half and three
// quarters of the way, when that is fewer than the whole takes; each side is
// then considered again, down to runs of 2 * kSplitChunk tokens. A run longer
// than a block can hold is always cut. The bit counts are exact (block_bits),
// so a cut never makes the output larger, and they come from the symbol
// counts of kSplitChunk-token chunks, summed once, so that trying a point
// costs the making of the codes but no pass over the tokens.
#pragma once
#include <span>
#include <vector>

#include "pack/compressor/bit_writer.h"
#include "pack/compressor/block_encoder.h"
#include "pack/compressor/token.h"

namespace ruvedi::pack {

// Blocks are cut at multiples of this many tokens (the last may be shorter).
inline constexpr size_t kSplitChunk = 1024;

class BlockSplitter {
 public:
  // Writes tokens (one or more) as one block or several.
  void encode(BitWriter& out, std::span<const Token> tokens);

 private:
  // Writes chunks [first, end) of tokens_, which take whole_bits as one block.
  void encode_range(BitWriter& out, size_t first, size_t end, uint64_t whole_bits);
  SymbolCounts counts_of(size_t first, size_t end) const;
  std::span<const Token> tokens_of(size_t first, size_t end) const;

  std::span<const Token> tokens_;
  // prefix_[i]: the symbol counts of the first i chunks.
  std::vector<SymbolCounts> prefix_;
};

}  // namespace ruvedi::pack
