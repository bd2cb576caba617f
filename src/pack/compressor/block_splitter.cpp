// Choosing where blocks end (see block_splitter.h).
#include "pack/compressor/block_splitter.h"

#include <algorithm>

namespace ruvedi::pack {

void BlockSplitter::encode(BitWriter& out, std::span<const Token> tokens) {
  tokens_ = tokens;
  // Chunks round up: 2500 tokens make (2500 + 1023) / 1024 = 3 chunks, the last holding 452
  // tokens. One chunk goes straight out as a single block.
  const size_t chunks = (tokens.size() + kSplitChunk - 1) / kSplitChunk;
  if (chunks < 2) {
    encode_block(out, tokens);
    return;
  }
  // prefix_ holds chunks + 1 running totals, so counts_of gets the counts of any chunk range by
  // one subtraction instead of a pass over its tokens.
  prefix_.resize(chunks + 1);
  prefix_[0] = SymbolCounts{};
  for (size_t i = 0; i < chunks; ++i) {
    prefix_[i + 1] = prefix_[i];
    prefix_[i + 1].add(tokens_of(i, i + 1));
  }
  encode_range(out, 0, chunks, block_bits(prefix_[chunks]));
}

SymbolCounts BlockSplitter::counts_of(size_t first, size_t end) const {
  return prefix_[end].minus(prefix_[first]);
}

std::span<const Token> BlockSplitter::tokens_of(size_t first, size_t end) const {
  const size_t begin = first * kSplitChunk;
  return tokens_.subspan(begin, std::min(end * kSplitChunk, tokens_.size()) - begin);
}

void BlockSplitter::encode_range(BitWriter& out, size_t first, size_t end, uint64_t whole_bits) {
  const bool too_long = tokens_of(first, end).size() > kMaxBlockTokens;
  if (end - first >= 2) {
    // A run over kMaxBlockTokens starts from UINT64_MAX, so any cut wins; otherwise a cut must
    // take fewer bits than the whole block.
    uint64_t best_bits = too_long ? UINT64_MAX : whole_bits;
    size_t best_cut = 0;
    uint64_t best_left = 0, best_right = 0;
    for (size_t quarter = 1; quarter <= 3; ++quarter) {
      // The max keeps the quarter cut of a two-chunk run at first + 1; cuts at or past end, and
      // some repeated points, are skipped.
      const size_t cut = first + std::max<size_t>(1, (end - first) * quarter / 4);
      if (cut >= end || (quarter > 1 && cut == first + (end - first) * (quarter - 1) / 4)) continue;
      const uint64_t left = block_bits(counts_of(first, cut));
      const uint64_t right = block_bits(counts_of(cut, end));
      if (left + right < best_bits) {
        best_bits = left + right;
        best_cut = cut;
        best_left = left;
        best_right = right;
      }
    }
    // Each side recurses with its exact size as its whole_bits, so that size is not computed
    // again.
    if (best_cut != 0) {
      encode_range(out, first, best_cut, best_left);
      encode_range(out, best_cut, end, best_right);
      return;
    }
  }
  encode_block(out, tokens_of(first, end));
}

}  // namespace ruvedi::pack
