// The symbol loop's careful step: one symbol at a time, where the fast loop's
// limits come near (block starts and ends, the ends of an input chunk, a
// window boundary, the entry's end). It is built for size: it runs a few
// times per block and per window, not per byte.
#include "decode/decoder_state.h"

namespace ruvedi::decode {

uint8_t* decode_one_symbol(uint8_t* out) {
  if (state.block_symbols_left == 0 && !read_block_header()) return nullptr;
  BitReader& s = state.reader;
  if (s.bit_count < 47) refill_careful();  // a length code, a position code and 15 extra bits
  uint32_t entry = next_literal_or_length(s.bits, s.bit_count);
  --state.block_symbols_left;
  if (entry & kEntryLiteral) {
    RUVEDI_DECODER_CHECK(out < kOutputEnd);
    *out++ = static_cast<uint8_t>(entry >> 16);
    return out;
  }
  unsigned distance = entry & kEntryInvalid ? 0 : next_distance(s.bits, s.bit_count);
  if (distance == 0) {
    bad_data();
    return nullptr;
  }
  // Byte by byte: the match may overlap what it writes.
  const uint8_t* from = out - distance;
  RUVEDI_DECODER_CHECK(from >= output_buffer && out + (entry >> 16) <= kOutputEnd);
  for (unsigned length = entry >> 16; length > 0; --length) *out++ = *from++;
  return out;
}

}  // namespace ruvedi::decode
