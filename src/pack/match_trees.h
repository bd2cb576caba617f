// Match finding for the hardest level: binary search trees of the input's
// suffixes, one tree per hash of the first three bytes, as in the classic
// binary-tree match finders. Each new position becomes the root of its tree,
// and on the way down the search meets the suffixes that share the longest
// prefixes with it, so every longer match it finds comes in increasing order
// of length, at the cost of a walk about as deep as the tree, not as long as
// a hash chain.
//
// A node's children live in left_/right_ at its position modulo 32768 (the
// power of two above the 26624-byte window); a walk stops at a node that lies
// farther back than the window, so a child slot is never read after a later
// position has taken it over. Matches never reach back before the input.
//
// Order invariant: every node of the subtree a walk enters shares at least
// min(lt_len, gt_len) leading bytes with the new suffix, so comparisons start
// there. A node is only replaced (or the walk cut) when the new suffix
// matches it in `nice` bytes or runs out, and later walks stop at that
// length too, so whatever the trees do not order beyond it is never relied on.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "pack/token.h"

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

 private:
  std::span<const uint8_t> data_;
  uint32_t max_depth_;
  uint32_t nice_length_;
  std::vector<uint32_t> root_;   // hash -> latest position + 1 (0: none)
  std::vector<uint32_t> left_;   // position mod 32768 -> smaller suffix + 1
  std::vector<uint32_t> right_;  // position mod 32768 -> greater suffix + 1
};

}  // namespace ruvedi::pack
