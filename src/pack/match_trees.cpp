// Binary-tree match finding (see match_trees.h for the structure and its
// invariant). advance() is the hot loop of the hardest level.
#include "pack/match_trees.h"

#include <algorithm>
#include <cstring>

#include "archive/format.h"

namespace ruvedi::pack {

namespace {

constexpr uint32_t kMaxDistance = format::kWindowSize;
constexpr uint32_t kMinMatch = format::kMinMatch;
constexpr uint32_t kMaxMatch = format::kMaxMatch;
constexpr uint32_t kSlots = 32768;
constexpr uint32_t kSlotMask = kSlots - 1;
constexpr int kHashBits = 16;

inline uint32_t common_length(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t length = 0;
  while (length + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + length, 8);
    std::memcpy(&y, b + length, 8);
    if (x != y) return length + static_cast<uint32_t>(__builtin_ctzll(x ^ y) / 8);
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

}  // namespace

MatchTrees::MatchTrees(std::span<const uint8_t> data, uint32_t max_depth, uint32_t nice_length)
    : data_(data),
      max_depth_(max_depth),
      nice_length_(nice_length),
      root_(size_t{1} << kHashBits, 0),
      left_(kSlots, 0),
      right_(kSlots, 0) {}

void MatchTrees::advance(uint32_t pos, std::vector<Match>* out) {
  const size_t remaining = data_.size() - pos;
  if (remaining < kMinMatch) return;
  const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(kMaxMatch, remaining));
  const uint32_t nice = std::min(nice_length_, limit);
  const uint8_t* here = data_.data() + pos;
  const uint32_t hash =
      ((uint32_t{here[0]} | uint32_t{here[1]} << 8 | uint32_t{here[2]} << 16) * 2654435761u) >>
      (32 - kHashBits);
  uint32_t node = root_[hash];
  root_[hash] = pos + 1;
  // Where the next smaller and greater suffixes met on the way are hung.
  uint32_t* smaller = &left_[pos & kSlotMask];
  uint32_t* greater = &right_[pos & kSlotMask];
  const uint32_t oldest = pos > kMaxDistance ? pos - kMaxDistance : 0;
  uint32_t smaller_length = 0, greater_length = 0;
  uint32_t best = kMinMatch - 1;
  for (uint32_t depth = max_depth_; node != 0 && node - 1 >= oldest && depth > 0; --depth) {
    const uint32_t candidate = node - 1;
    const uint8_t* there = data_.data() + candidate;
    uint32_t length = std::min(smaller_length, greater_length);
    length += common_length(here + length, there + length, limit - length);
    if (length > best) {
      best = length;
      if (out != nullptr) out->push_back({length, pos - candidate});
    }
    if (length >= nice) {
      // The new suffix takes the candidate's place in the tree.
      *smaller = left_[candidate & kSlotMask];
      *greater = right_[candidate & kSlotMask];
      return;
    }
    if (there[length] < here[length]) {
      *smaller = node;
      smaller = &right_[candidate & kSlotMask];
      node = *smaller;
      smaller_length = length;
    } else {
      *greater = node;
      greater = &left_[candidate & kSlotMask];
      node = *greater;
      greater_length = length;
    }
  }
  // Out of nodes, out of the window or out of depth: what is left below is cut.
  *smaller = 0;
  *greater = 0;
}

}  // namespace ruvedi::pack
