// Match finding for the hardest level: binary search trees of the input's
// suffixes, one tree per hash of the first three bytes, as in the classic
// binary-tree match finders. Each new position becomes the root of its tree,
// and on the way down the search meets the suffixes that share the longest
// prefixes with it, so every longer match it finds comes in increasing order
// of length, at the cost of a walk about as deep as the tree, not as long as
// a hash chain.
//
// A node's two children live side by side in children_ (one cache line
// holds both), at twice its position modulo 32768 (the power of two above
// the 26624-byte window); a walk stops at a node that lies farther back than
// the window, so a child slot is never read after a later position has taken
// it over. Matches never reach back before the input.
//
// Order invariant: every node of the subtree a walk enters shares at least
// min(smaller_length, greater_length) leading bytes with the new suffix, so
// comparisons start there. A node is only replaced (or the walk cut) when
// the new suffix matches it in `nice` bytes or runs out, and later walks stop
// at that length too, so whatever the trees do not order beyond it is never
// relied on.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "pack/compressor/token.h"

namespace ruvedi::pack {

class MatchTrees {
 public:
  // data must outlive the trees. A walk visits at most max_depth nodes and
  // ends at a match of nice_length bytes.
  MatchTrees(std::span<const uint8_t> data, uint32_t max_depth, uint32_t nice_length);

  // Enters pos in its tree (every position in increasing order, each once)
  // and, when out is given, appends the matches met on the way by
  // increasing length: each is the first match found of its length.
  void advance(uint32_t pos, std::vector<Match>* out);

  // The same, writing the matches to out, which has room for
  // format::kMaxMatch of them (a walk finds at most one per length), and
  // returning their count.
  uint32_t advance_into(uint32_t pos, Match* out);

 private:
  // The walk of advance(); kCollect says whether out receives the matches.
  template <bool kCollect>
  uint32_t walk(uint32_t pos, Match* out);

  std::span<const uint8_t> data_;
  uint32_t max_depth_;
  uint32_t nice_length_;
  std::vector<uint32_t> root_;  // hash -> latest position + 1 (0: none)
  // 2 * (position mod 32768) -> left child + 1 (a smaller suffix), and the
  // slot after it -> right child + 1 (a greater suffix); 0: none.
  std::vector<uint32_t> children_;
};

}  // namespace ruvedi::pack
