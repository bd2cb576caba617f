// Hash chains over 3-byte prefixes (see hash_chains.h). The walk below is
// the compressor's hot loop; its invariant is that every candidate lies
// before pos and within the window, and that `best` < limit, so the byte at
// `best` may be read on both sides.
#include "pack/hash_chains.h"

#include <algorithm>
#include <cstring>

#include "archive/format.h"
#include "pack/match_length.h"

namespace ruvedi::pack {

namespace {

constexpr uint32_t kMaxDistance = format::kWindowSize;  // position 26623 + 1
constexpr uint32_t kMinMatch = format::kMinMatch;
constexpr uint32_t kChainSize = 32768;
constexpr uint32_t kChainMask = kChainSize - 1;
constexpr int kHashBits = 15;

}  // namespace

HashChains::HashChains(std::span<const uint8_t> data)
    : data_(data), head_(size_t{1} << kHashBits, 0), prev_(kChainSize, 0) {}

uint32_t HashChains::hash_at(uint32_t pos) const {
  const uint32_t three =
      uint32_t{data_[pos]} | uint32_t{data_[pos + 1]} << 8 | uint32_t{data_[pos + 2]} << 16;
  return (three * 2654435761u) >> (32 - kHashBits);
}

void HashChains::insert(uint32_t pos) {
  if (pos + kMinMatch > data_.size()) return;
  const uint32_t hash = hash_at(pos);
  prev_[pos & kChainMask] = head_[hash];
  head_[hash] = pos + 1;
}

Match HashChains::longest(uint32_t pos, uint32_t limit, uint32_t longer_than, uint32_t chain,
                          uint32_t nice) const {
  Match best{0, 0};
  if (limit < kMinMatch || longer_than >= limit) return best;
  const uint32_t oldest = pos > kMaxDistance ? pos - kMaxDistance : 0;
  const uint8_t* here = data_.data() + pos;
  uint32_t best_length = std::max(longer_than, kMinMatch - 1);
  uint32_t link = head_[hash_at(pos)];
  while (link != 0 && chain-- > 0) {
    const uint32_t candidate = link - 1;
    if (candidate < oldest) break;
    const uint8_t* there = data_.data() + candidate;
    // Cheap rejection first: the byte that would make the match longer.
    if (there[best_length] == here[best_length] && there[0] == here[0] && there[1] == here[1]) {
      const uint32_t length = common_length(here, there, 0, limit);
      if (length > best_length) {
        best_length = length;
        best = {length, pos - candidate};
        if (length >= nice || length == limit) break;
      }
    }
    link = prev_[candidate & kChainMask];
  }
  return best;
}

}  // namespace ruvedi::pack
