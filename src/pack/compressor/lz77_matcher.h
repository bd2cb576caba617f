// LZ77 parsing for the faster levels: turns the input into tokens (see
// token.h) with matches from the hash chains, deciding as it goes.
//
// Level 2 defers each match by one byte and takes the next position's match
// instead when that is longer (lazy matching). Level 3 does the same with
// shorter walks, and only after matches shorter than 8 bytes: most bytes lie
// in longer matches, where a second search seldom finds better. Both walk
// chains over 4-byte prefixes, with the nearest 3-byte match beside them
// (see hash_chains.h), and enter every position in the chains: skipping the
// inside of matches saves little time and leaves the chains poorer.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "pack/compressor/hash_chains.h"
#include "pack/compressor/token.h"

namespace ruvedi::pack {

class Lz77Matcher {
 public:
  // data must outlive the matcher. Level 2 (or less) searches hardest, 3
  // (or more) fastest. Tokens start at `start`; the bytes before it are
  // history that matches may reach into.
  Lz77Matcher(std::span<const uint8_t> data, int level, uint32_t start = 0);

  // Appends tokens to out until it holds max_tokens or the input is used up.
  // Returns false once every byte of the input is covered by a token.
  bool fill(std::vector<Token>& out, size_t max_tokens);

 private:
  struct Settings {
    uint32_t max_chain;    // candidates tried per search
    uint32_t good_length;  // after a match this long, the next search tries a quarter
    uint32_t nice_length;  // a match this long ends the search
    uint32_t lazy_length;  // no second search after a match this long
  };
  static Settings settings_for(int level);

  uint32_t limit_at(uint32_t pos) const;
  // The longest acceptable match at pos longer than longer_than (length 0: none).
  Match search(uint32_t pos, uint32_t longer_than, uint32_t chain);

  std::span<const uint8_t> data_;
  Settings settings_;
  HashChains chains_;
  uint32_t pos_ = 0;       // next byte to look at
  uint32_t inserted_ = 0;  // positions below this are in the chains
  // A match found at pos_ - 1 that waits to see whether pos_ has
  // a longer one, or just the literal at pos_ - 1 when its length is 0.
  bool pending_ = false;
  Match pending_match_{0, 0};
};

}  // namespace ruvedi::pack
