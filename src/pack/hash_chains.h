// Match finding for the lazy and greedy parsers: hash chains over the 3-byte
// prefixes of the input, which is wholly in memory, so positions are plain
// offsets into it.
//
// head_ maps the hash of the three bytes at a position to the latest position
// with that hash; prev_ links each position to the previous one with the same
// hash. prev_ is indexed by position modulo kChainSize (32768, the power of
// two above the 26624-byte window): a slot is overwritten only by a position
// 32768 later, and a walk stops as soon as a candidate lies farther back than
// the window, so it never follows an overwritten link. Walks go from the
// nearest candidate outwards, so the match found is the nearest of its length.
//
// Matches never reach back before the start of the input: the decoder's
// window keeps whatever the previous entry left in it.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "pack/token.h"

namespace ruvedi::pack {

class HashChains {
 public:
  // data must outlive the chains.
  explicit HashChains(std::span<const uint8_t> data);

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
  uint32_t hash_at(uint32_t pos) const;

  std::span<const uint8_t> data_;
  std::vector<uint32_t> head_;  // hash -> latest position + 1 (0: none)
  std::vector<uint32_t> prev_;  // position mod kChainSize -> earlier position + 1
};

}  // namespace ruvedi::pack
