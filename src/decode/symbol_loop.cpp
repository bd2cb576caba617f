// The symbol loop of a compressed entry: literal/length symbols, then for a
// match its position, decoded into the output buffer until it reaches stop.
//
// Symbols: c < 256 is the byte c; 256..509 a match of c - 253 bytes (3..256)
// followed by a position symbol j: 0 is position 0, j >= 1 is 2^(j-1) plus
// j - 1 extra bits, MSB first. A match copies from position + 1 bytes behind,
// forward, so it may overlap what it writes; position 26623 reaches the
// oldest byte of the window.
//
// Two loops share the decoding. The fast one runs while every limit is far:
// 16 input bytes left in the chunk (two word refills), three symbols left in
// the block and three bytes of output before stop (three literals). One refill
// gives at least 56 bits: three literal codes (16 bits each), or one
// literal/length code, a position code and 15 extra bits (47). The careful one
// decodes one symbol at a time with every check, at block starts and at the
// edges of the input and output.
//
// The caller sets stop at the entry's end or at the next window boundary,
// whichever comes first, and a symbol is decoded only while out < stop. On
// return out >= stop, and the symbol that reached stop is the last one
// decoded, so out is the value the progress display shows for a window
// boundary at stop. Bad data returns nullptr, after bad_data().
#include <cstring>

#include "decode/decoder_state.h"

namespace ruvedi::decode {

namespace {

constexpr unsigned kMaxPosition = format::kMaxMatchPosition;

// Copies a match of length bytes from distance behind out. Whole 8-byte words
// when the source stays 8 bytes behind; the last word may write up to 7 bytes
// past the match, into the slack, where nothing has been decoded yet.
inline uint8_t* copy_match(uint8_t* out, unsigned length, unsigned distance) {
  const uint8_t* from = out - distance;
  uint8_t* end = out + length;
  if (distance >= 8) {
    do {
      memcpy(out, from, 8);
      out += 8;
      from += 8;
    } while (out < end);
  } else if (distance == 1) {
    uint64_t word = 0x0101010101010101ull * *from;
    do {
      memcpy(out, &word, 8);
      out += 8;
    } while (out < end);
  } else {
    while (out < end) *out++ = *from++;
  }
  return end;
}

// Position code and extra bits, as a distance (position + 1); 0 for a code
// without symbols or a position beyond the window. Needs 31 valid bits.
inline unsigned decode_distance(BitReader& s) {
  uint32_t entry = lookup_symbol(s, small_table, kSmallTableBits);
  unsigned extra = (entry >> 8) & 0xF;
  unsigned position = (entry >> 16) + peek_bits(s, extra);
  consume_bits(s, extra);
  if ((entry & kEntryInvalid) || position > kMaxPosition) return 0;
  return position + 1;
}

}  // namespace

uint8_t* decode_symbols(uint8_t* out, uint8_t* stop) {
  BitReader s = state.reader;
  uint32_t block_left = state.block_symbols_left;
  while (out < stop) {
    uint32_t entry;
    if (s.in_end - s.in_next >= 16 && block_left >= 3 && stop - out >= 3) {
      // Fast: up to three literals, or up to two literals and a match.
      refill_word(s);
      entry = lookup_symbol(s, literal_table, kLiteralTableBits);
      --block_left;
      if (entry & kEntryLiteral) {
        *out++ = static_cast<uint8_t>(entry >> 16);
        entry = lookup_symbol(s, literal_table, kLiteralTableBits);
        --block_left;
        if (entry & kEntryLiteral) {
          *out++ = static_cast<uint8_t>(entry >> 16);
          entry = lookup_symbol(s, literal_table, kLiteralTableBits);
          --block_left;
          if (entry & kEntryLiteral) {
            *out++ = static_cast<uint8_t>(entry >> 16);
            continue;
          }
        }
      }
      if (entry & kEntryInvalid) break;
      if (s.bit_count < 31) refill_word(s);
    } else {
      // Careful: one symbol. The block header and the careful refill work on
      // the shared state.
      state.reader = s;
      if (block_left == 0) {
        if (!read_block_header()) return nullptr;
        block_left = state.block_symbols_left;
      }
      if (state.reader.bit_count < 47) refill_careful();
      s = state.reader;
      entry = lookup_symbol(s, literal_table, kLiteralTableBits);
      --block_left;
      if (entry & kEntryInvalid) break;
      if (entry & kEntryLiteral) {
        *out++ = static_cast<uint8_t>(entry >> 16);
        continue;
      }
    }
    unsigned distance = decode_distance(s);
    if (distance == 0) break;
    out = copy_match(out, entry >> 16, distance);
  }
  state.reader = s;
  state.block_symbols_left = block_left;
  if (out < stop) {  // the loop ends early only on bad data
    bad_data();
    return nullptr;
  }
  return out;
}

}  // namespace ruvedi::decode
