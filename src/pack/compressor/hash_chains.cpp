// Hash chains over short prefixes (see hash_chains.h). The walk below is
// the compressor's hot loop; its invariant is that every candidate lies
// before pos and within the window, and that `best` < limit, so the byte at
// `best` may be read on both sides.
#include "pack/compressor/hash_chains.h"

#include <algorithm>
#include <bit>

#include "archive/format.h"
#include "pack/compressor/match_length.h"

namespace ruvedi::pack {

namespace {

constexpr uint32_t kMaxDistance = format::kWindowSize;  // position 26623 + 1
constexpr uint32_t kMinMatch = format::kMinMatch;
constexpr uint32_t kChainSize = 32768;
constexpr int kMostHashBits = 16;
constexpr int kFewestHashBits = 10;
// A 3-byte match from the short table is taken up to this far back: farther,
// its position costs about as much as the three literals.
constexpr uint32_t kShortMatchReach = 4096;

uint32_t hash_of(uint32_t prefix, int bits) { return (prefix * 2654435761u) >> (32 - bits); }

uint32_t three_bytes(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

}  // namespace

HashChains::HashChains(std::span<const uint8_t> data, uint32_t prefix_bytes)
    : data_(data),
      prefix_bytes_(prefix_bytes),
      hash_bits_(std::clamp(static_cast<int>(std::bit_width(data.size())), kFewestHashBits,
                            kMostHashBits)),
      prev_mask_(static_cast<uint32_t>(
                     std::min<size_t>(kChainSize, std::bit_ceil(std::max<size_t>(data.size(), 1)))) -
                 1),
      head_(size_t{1} << hash_bits_, 0),
      prev_(prev_mask_ + 1, 0) {
  if (prefix_bytes_ == 4) short_.assign(head_.size(), 0);
}

uint32_t HashChains::chain_hash(uint32_t pos) const {
  const uint8_t* p = data_.data() + pos;
  uint32_t prefix = three_bytes(p);
  if (prefix_bytes_ == 4) prefix |= uint32_t{p[3]} << 24;
  return hash_of(prefix, hash_bits_);
}

uint32_t HashChains::short_hash(uint32_t pos) const {
  return hash_of(three_bytes(data_.data() + pos), hash_bits_);
}

void HashChains::insert(uint32_t pos) {
  if (pos + kMinMatch > data_.size()) return;
  if (prefix_bytes_ == 4) {
    short_[short_hash(pos)] = pos + 1;
    if (pos + prefix_bytes_ > data_.size()) return;
  }
  const uint32_t hash = chain_hash(pos);
  prev_[pos & prev_mask_] = head_[hash];
  head_[hash] = pos + 1;
}

Match HashChains::longest(uint32_t pos, uint32_t limit, uint32_t longer_than, uint32_t chain,
                          uint32_t nice) const {
  Match best{0, 0};
  if (limit < kMinMatch || longer_than >= limit) return best;
  const uint32_t oldest = pos > kMaxDistance ? pos - kMaxDistance : 0;
  const uint8_t* here = data_.data() + pos;
  uint32_t best_length = std::max(longer_than, kMinMatch - 1);
  if (prefix_bytes_ == 4) {
    const uint32_t link = short_[short_hash(pos)];
    if (best_length < kMinMatch && link != 0 && link - 1 + kShortMatchReach >= pos) {
      const uint8_t* there = data_.data() + link - 1;
      if (three_bytes(there) == three_bytes(here)) {
        best_length = common_length(here, there, kMinMatch, limit);
        best = {best_length, pos - (link - 1)};
        if (best_length >= nice || best_length == limit) return best;
      }
    }
    if (limit < prefix_bytes_) return best;
  }
  uint32_t link = head_[chain_hash(pos)];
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
    link = prev_[candidate & prev_mask_];
  }
  return best;
}

}  // namespace ruvedi::pack
