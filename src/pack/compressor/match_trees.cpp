// Binary-tree match finding (see match_trees.h for the structure and its
// invariant). walk() is the hot loop of the hardest level. Its cost is one
// dependent load and one hard-to-predict comparison per node, so it keeps
// the loop small: one test ends it at an empty link or out of the window,
// and the matches go to a plain buffer.
#include "pack/compressor/match_trees.h"

#include <algorithm>
#include <cstring>

#include "archive/format.h"
#include "pack/compressor/match_length.h"

namespace ruvedi::pack {

namespace {

constexpr uint32_t kMaxDistance = format::kWindowSize;
constexpr uint32_t kMinMatch = format::kMinMatch;
constexpr uint32_t kMaxMatch = format::kMaxMatch;
constexpr uint32_t kSlots = 32768;
constexpr uint32_t kSlotMask = kSlots - 1;
constexpr int kHashBits = 16;

}  // namespace

MatchTrees::MatchTrees(std::span<const uint8_t> data, uint32_t max_depth, uint32_t nice_length)
    : data_(data),
      max_depth_(max_depth),
      nice_length_(nice_length),
      root_(size_t{1} << kHashBits, 0),
      children_(2 * kSlots, 0) {}

void MatchTrees::advance(uint32_t pos, std::vector<Match>* out) {
  if (out == nullptr) {
    walk<false>(pos, nullptr);
    return;
  }
  Match found[kMaxMatch];
  const uint32_t count = walk<true>(pos, found);
  out->insert(out->end(), found, found + count);
}

uint32_t MatchTrees::advance_into(uint32_t pos, Match* out) { return walk<true>(pos, out); }

template <bool kCollect>
uint32_t MatchTrees::walk(uint32_t pos, Match* out) {
  const size_t remaining = data_.size() - pos;
  if (remaining < kMinMatch) return 0;
  const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(kMaxMatch, remaining));
  const uint32_t nice = std::min(nice_length_, limit);
  const uint8_t* const base = data_.data();
  const uint8_t* const here = base + pos;
  const uint32_t hash =
      ((uint32_t{here[0]} | uint32_t{here[1]} << 8 | uint32_t{here[2]} << 16) * 2654435761u) >>
      (32 - kHashBits);
  uint32_t node = root_[hash];
  root_[hash] = pos + 1;
  uint32_t* const children = children_.data();
  // Where the next smaller and greater suffixes met on the way are hung:
  // first the new node's own left and right child.
  uint32_t* smaller = &children[2 * (pos & kSlotMask)];
  uint32_t* greater = smaller + 1;
  uint32_t smaller_length = 0, greater_length = 0;
  // node is a position + 1, so this one test also stops at an empty link.
  const uint32_t oldest = pos > kMaxDistance ? pos - kMaxDistance : 0;
  uint32_t best = kMinMatch - 1;
  Match* found = out;
  for (uint32_t depth = max_depth_; node > oldest && depth != 0; --depth) {
    const uint32_t candidate = node - 1;
    const uint8_t* const there = base + candidate;
    const uint32_t length =
        common_length(here, there, std::min(smaller_length, greater_length), limit);
    uint32_t* const pair = &children[2 * (candidate & kSlotMask)];
    if (length > best) {
      best = length;
      if constexpr (kCollect) *found++ = {length, pos - candidate};
      if (length >= nice) {
        // The new suffix takes the candidate's place in the tree.
        *smaller = pair[0];
        *greater = pair[1];
        return static_cast<uint32_t>(found - out);
      }
    }
    if (there[length] < here[length]) {
      *smaller = node;
      smaller = &pair[1];
      node = *smaller;
      smaller_length = length;
    } else {
      *greater = node;
      greater = &pair[0];
      node = *greater;
      greater_length = length;
    }
  }
  // Out of nodes, out of the window or out of depth: what is left below is cut.
  *smaller = 0;
  *greater = 0;
  return static_cast<uint32_t>(found - out);
}

}  // namespace ruvedi::pack
