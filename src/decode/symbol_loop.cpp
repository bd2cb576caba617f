// The symbol loop of a compressed entry: literal/length symbols, then for a
// match its position, decoded into the output buffer until it reaches stop.
//
// Symbols: c < 256 is the byte c; 256..509 a match of c - 253 bytes (3..256)
// followed by a position symbol j: 0 is position 0, j >= 1 is 2^(j-1) plus
// j - 1 extra bits, MSB first. A match copies from position + 1 bytes behind,
// forward, so it may overlap what it writes; position 26623 reaches the
// oldest byte of the window.
//
// The fast loop runs while every limit is far: 16 input bytes left in the
// chunk (two word refills), three symbols left in the block and three bytes of
// output before stop; each of its passes takes one or two literal/length
// symbols (see the bit budget in the loop). Elsewhere, at block starts and at
// the edges of the input and output, the careful step (careful_step.cpp)
// decodes one symbol at a time with every check.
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

// Copies a match of length bytes from distance behind out. Whole 16- or 8-byte
// pieces while the source stays that far behind; the last piece may write up
// to 15 bytes past the match, into the slack, where nothing has been decoded yet.
[[gnu::always_inline]] inline uint8_t* copy_match(uint8_t* out, unsigned length, unsigned distance) {
  const uint8_t* from = out - distance;
  uint8_t* end = out + length;
  if (distance >= 16) {
    do {
      __builtin_memcpy(out, from, 16);
      out += 16;
      from += 16;
    } while (out < end);
  } else if (distance >= 8) {
    do {
      __builtin_memcpy(out, from, 8);
      out += 8;
      from += 8;
    } while (out < end);
  } else if (distance == 1) {
    uint64_t word = 0x0101010101010101ull * *from;
    do {
      __builtin_memcpy(out, &word, 8);
      out += 8;
    } while (out < end);
  } else {
    while (out < end) *out++ = *from++;
  }
  return end;
}

// Fills the bit buffer to 56..63 valid bits from 8 readable bytes.
#define RUVEDI_REFILL()                                  \
  do {                                                   \
    bits |= load_big_endian64(in_next) >> bit_count;     \
    in_next += (63 - bit_count) >> 3;                    \
    bit_count |= 56;                                     \
  } while (0)

}  // namespace

uint8_t* decode_symbols(uint8_t* out, uint8_t* stop) {
  // The reader's fields as separate locals, so that each lives in a register.
  uint64_t bits = state.reader.bits;
  unsigned bit_count = state.reader.bit_count;
  const uint8_t* in_next = state.reader.in_next;
  const uint8_t* in_end = state.reader.in_end;
  uint32_t block_left = state.block_symbols_left;
  while (out < stop) {
    if (in_end - in_next >= 16 && block_left >= 3 && stop - out >= 3) {
      // Fast: at most two literal/length symbols per pass, so 16 bytes of
      // input cover its two refills, the block its symbols and the output
      // the literals before a match. The next symbol's entry is looked up
      // before the refill, which then runs beside the table load: the refill
      // only adds bits below the 11 or more still valid. A pass starts with
      // 56: two literals leave 24; a position (31 bits at most, with its
      // extra bits) is read with 42 or more, so that 11 are left.
      const uint8_t* in_fast_end = in_end - 16;
      uint8_t* out_fast_end = stop - 3;
      RUVEDI_REFILL();
      uint32_t entry = look_up_literal_or_length(bits);
      do {
        entry = finish_literal_or_length(entry, bits, bit_count);
        --block_left;
        if (entry & kEntryLiteral) {
          *out++ = static_cast<uint8_t>(entry >> 16);
          entry = next_literal_or_length(bits, bit_count);
          --block_left;
          if (entry & kEntryLiteral) {
            *out++ = static_cast<uint8_t>(entry >> 16);
            entry = look_up_literal_or_length(bits);
            RUVEDI_REFILL();
            continue;
          }
        }
        if (entry & kEntryInvalid) [[unlikely]] goto bad;
        if (bit_count < 42) RUVEDI_REFILL();
        unsigned distance = next_distance(bits, bit_count);
        if (distance == 0) [[unlikely]] goto bad;
        unsigned length = entry >> 16;
        entry = look_up_literal_or_length(bits);
        RUVEDI_REFILL();
        out = copy_match(out, length, distance);
      } while (in_next <= in_fast_end && out <= out_fast_end && block_left >= 3);
      continue;
    }
    // Careful: one symbol, on the shared state.
    state.reader.bits = bits;
    state.reader.bit_count = bit_count;
    state.reader.in_next = in_next;
    state.block_symbols_left = block_left;
    out = decode_one_symbol(out);
    if (out == nullptr) return nullptr;
    bits = state.reader.bits;
    bit_count = state.reader.bit_count;
    in_next = state.reader.in_next;
    in_end = state.reader.in_end;
    block_left = state.block_symbols_left;
  }
  state.reader.bits = bits;
  state.reader.bit_count = bit_count;
  state.reader.in_next = in_next;
  state.block_symbols_left = block_left;
  return out;
bad:
  bad_data();
  return nullptr;
}

#undef RUVEDI_REFILL

}  // namespace ruvedi::decode
