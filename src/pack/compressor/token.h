// The vocabulary of LZ77 parsing: a match that a match finder offers, and
// the token that a parser hands to the block encoder, one literal/length
// symbol with the match position that follows it in the stream.
//   symbol 0..255    the literal byte;
//   symbol 256..509  a match of symbol - 253 bytes (3..256), copied from
//                    position + 1 bytes behind the end of the output
//                    (position 0..26623, so distances 1..26624).
// Position symbols: 0 is position 0; j in 1..16 covers 2^(j-1) .. 2^j - 1,
// the offset in that range following in j - 1 extra bits.
#pragma once
#include <bit>
#include <cstdint>

#include "archive/format.h"

namespace ruvedi::pack {

struct Match {
  uint32_t length;    // 3..256
  uint32_t distance;  // 1..26624
};

struct Token {
  uint16_t symbol;    // 0..509
  uint16_t position;  // match position (distance - 1); 0 for literals
};

inline Token literal_token(uint8_t byte) { return {byte, 0}; }
inline Token match_token(int length, int distance) {
  return {static_cast<uint16_t>(length + format::kLiteralCount - format::kMinMatch),
          static_cast<uint16_t>(distance - 1)};
}
inline bool is_match(Token token) { return token.symbol >= format::kLiteralCount; }
inline int match_length(Token token) {
  return token.symbol - format::kLiteralCount + format::kMinMatch;
}

// Position symbol of a match position: 0 for position 0, else j such that
// the position lies in 2^(j-1) .. 2^j - 1; j - 1 extra bits follow it.
inline int position_symbol(uint32_t position) { return std::bit_width(position); }

}  // namespace ruvedi::pack
