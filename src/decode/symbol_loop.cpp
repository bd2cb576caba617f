// The symbol loop of a compressed entry: literal/length symbols, then for a
// match its position, decoded into the output buffer until it reaches stop.
//
// Symbols: c < 256 is the byte c; 256..509 a match of c - 253 bytes (3..256)
// followed by a position symbol j: 0 is position 0, j >= 1 is 2^(j-1) plus
// j - 1 extra bits, MSB first. A match copies from position + 1 bytes behind,
// forward, so it may overlap what it writes; position 26623 reaches the
// oldest byte of the window.
//
// The fast loop runs while every limit is far (the bounds are worked out in
// decoder_state.h): kFastEntryRead input bytes left in the chunk on entry and
// kFastPassRead before each further pass, kFastSymbolsLeft symbols left in the
// block and before stop, and so kFastPassWrite bytes of room in the output
// buffer, whose slack follows the last stop. Each of its passes takes one or
// two literal/length symbols (see the bit budget in the loop). Elsewhere, at
// block starts and at the edges of the input and output, the careful step
// (careful_step.cpp) decodes one symbol at a time with every check.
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
// to kCopyOverrun bytes past the match, into the slack, where nothing has been
// decoded yet.
[[gnu::always_inline]] inline uint8_t* copy_match(uint8_t* out, unsigned length, unsigned distance) {
  const uint8_t* from = out - distance;
  uint8_t* end = out + length;
  RUVEDI_DECODER_CHECK(from >= output_buffer && length <= format::kMaxMatch);
  RUVEDI_DECODER_CHECK(end + kCopyOverrun <= kOutputEnd);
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

[[gnu::always_inline]] inline uint8_t* put_literal(uint8_t* out, uint32_t entry) {
  RUVEDI_DECODER_CHECK(out < kOutputEnd);
  *out = static_cast<uint8_t>(entry >> 16);
  return out + 1;
}

// The loop's locals back into the shared state (in_end never changes here).
[[gnu::always_inline]] inline void put_back(const BitReader& in, uint32_t block_left) {
  state.reader.bits = in.bits;
  state.reader.bit_count = in.bit_count;
  state.reader.in_next = in.in_next;
  state.block_symbols_left = block_left;
}

}  // namespace

uint8_t* decode_symbols(uint8_t* out, uint8_t* stop) {
  // A pass starts below stop, so no further than the chunk's end, and
  // kOutputSlack (kFastPassWrite) bytes follow that.
  RUVEDI_DECODER_CHECK(stop <= kOutputEnd - kOutputSlack);
  // The reader as a local, so that its fields live in registers.
  BitReader in = state.reader;
  uint32_t block_left = state.block_symbols_left;
  while (out < stop) {
    if (in.in_end - in.in_next >= kFastEntryRead && block_left >= kFastSymbolsLeft && stop - out >= kFastSymbolsLeft) {
      const uint8_t* in_fast_end = in.in_end - kFastPassRead;
      uint8_t* out_fast_end = stop - kFastSymbolsLeft;
      // Fast: at most two literal/length symbols per pass. The next symbol's
      // entry is looked up before the refill, which then runs beside the table
      // load: the refill only adds bits below the 11 or more still valid. A
      // pass starts with 56: two literals leave 24; a position (31 bits at
      // most, with its extra bits) is read with 42 or more, so that 11 are left.
      refill_word(in);
      uint32_t entry = look_up_literal_or_length(in.bits);
      do {
        entry = finish_literal_or_length(entry, in.bits, in.bit_count);
        --block_left;
        if (entry & kEntryLiteral) {
          out = put_literal(out, entry);
          entry = next_literal_or_length(in.bits, in.bit_count);
          --block_left;
          if (entry & kEntryLiteral) {
            out = put_literal(out, entry);
            entry = look_up_literal_or_length(in.bits);
            refill_word(in);
            continue;
          }
        }
        if (entry & kEntryInvalid) [[unlikely]] goto bad;
        if (in.bit_count < 42) refill_word(in);
        unsigned distance = next_distance(in.bits, in.bit_count);
        if (distance == 0) [[unlikely]] goto bad;
        unsigned length = entry >> 16;
        entry = look_up_literal_or_length(in.bits);
        refill_word(in);
        out = copy_match(out, length, distance);
      } while (in.in_next <= in_fast_end && out <= out_fast_end && block_left >= kFastSymbolsLeft);
      continue;
    }
    // Careful: one symbol, on the shared state.
    put_back(in, block_left);
    out = decode_one_symbol(out);
    if (out == nullptr) return nullptr;
    in = state.reader;
    block_left = state.block_symbols_left;
  }
  put_back(in, block_left);
  return out;
bad:
  bad_data();
  return nullptr;
}

}  // namespace ruvedi::decode
