// Match finding for the lazy parser: hash chains over short
// prefixes of the input, which is wholly in memory, so positions are plain
// offsets into it.
//
// head_ maps the hash of the prefix at a position to the latest position
// with that hash; prev_ links each position to the previous one with the same
// hash. prev_ is indexed by position modulo its size (32768, the power of two
// above the 26624-byte window, or less for a smaller input): a slot is
// overwritten only by a position that much later, and a walk stops as soon as
// a candidate lies farther back than the window, so it never follows an
// overwritten link. Walks go from the nearest candidate outwards, so the
// match found is the nearest of its length. The tables shrink with the
// input, as clearing them would otherwise cost more than a small file.
//
// Chains over 3-byte prefixes find every match. Chains over 4-byte prefixes
// hold only candidates likely to match in 4 bytes or more, so a short walk
// reaches farther; a second table then keeps the latest position of each
// 3-byte prefix, for the near 3-byte matches that still pay.
//
// Matches never reach back before the start of the input: the decoder's
// window keeps whatever the previous entry left in it.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "pack/compressor/token.h"

namespace ruvedi::pack {

class HashChains {
 public:
  // data must outlive the chains; prefix_bytes is 3 or 4.
  HashChains(std::span<const uint8_t> data, uint32_t prefix_bytes);

  // Enters pos in the chains. Positions go in increasing order; a position
  // with fewer than 3 bytes left is ignored.
  void insert(uint32_t pos);

  // The longest match at pos, of at most `limit` bytes, that is longer than
  // longer_than; length 0 when there is none. Tries at most `chain`
  // candidates and stops early at a match of `nice` bytes. pos must not be
  // inserted yet.
  Match longest(uint32_t pos, uint32_t limit, uint32_t longer_than, uint32_t chain,
                uint32_t nice) const;

 private:
  uint32_t chain_hash(uint32_t pos) const;
  uint32_t short_hash(uint32_t pos) const;

  std::span<const uint8_t> data_;
  uint32_t prefix_bytes_;
  int hash_bits_;
  uint32_t prev_mask_;
  std::vector<uint32_t> head_;   // hash -> latest position + 1 (0: none)
  std::vector<uint32_t> prev_;   // position mod size -> earlier position + 1
  std::vector<uint32_t> short_;  // 4-byte chains: 3-byte hash -> latest position + 1
};

}  // namespace ruvedi::pack
