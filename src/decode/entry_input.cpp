// The input of a compressed entry: one sequence of bytes made in chunks, and
// the careful refill of the bit buffer that works at any point of it.
//
// The sequence is the archive's bytes while compressed_size lasts (0xFF for
// any beyond the end of the file, unreported: the damage shows later as bad
// codes or a CRC mismatch), then zero bytes for as long as the decoder asks;
// every byte, supplied ones too, passes unGarble for a garbled entry (the key
// stream of archive/garble.h, its position carried from chunk to chunk).
//
// The decoder takes ceil((16 + consumed bits) / 8) bytes of the sequence, at
// most compressed_size of them from the archive; whatever a chunk read beyond
// that goes back to the source at the end of the entry (decode_entry).
#include "decode/decoder_state.h"

#include <cstring>

#include "archive/garble.h"

namespace ruvedi::decode {

uint8_t input_buffer[kInputChunk + kInputSlack];

void start_input(const DecodeRequest& request) {
  state.request = &request;
  state.reader = BitReader{0, 0, input_buffer, input_buffer};
  state.chunks_before = 0;
  state.raw_left = request.header->compressed_size;
  state.raw_read = 0;
  state.end_of_file = false;
  state.key_position = 0;
}

void ungarble(uint8_t* bytes, size_t count) {
  if (!state.request->header->garbled) return;
  state.key_position = garble(bytes, count, state.request->password,
                              state.request->header->garble_modifier, state.key_position);
}

// Called only when the current chunk is used up.
void next_input_chunk() {
  state.chunks_before += static_cast<uint64_t>(state.reader.in_end - input_buffer);
  size_t count = kZeroChunk;
  if (state.raw_left > 0) {
    count = state.raw_left < kInputChunk ? state.raw_left : kInputChunk;
    size_t got = 0;
    if (!state.end_of_file) {
      const ByteSource& source = state.request->source;
      got = source.read(source.context, input_buffer, count);
      state.raw_read += static_cast<uint32_t>(got);
      state.end_of_file = got < count;
    }
    memset(input_buffer + got, 0xFF, count - got);
    state.raw_left -= static_cast<uint32_t>(count);
  } else {
    memset(input_buffer, 0, count);
  }
  RUVEDI_DECODER_CHECK(count <= kInputChunk);
  ungarble(input_buffer, count);
  state.reader.in_next = input_buffer;
  state.reader.in_end = input_buffer + count;
}

void refill_careful() {
  BitReader& s = state.reader;
  if (s.in_end - s.in_next >= kRefillLoad) {
    refill_word(s);
    return;
  }
  while (s.bit_count < 56) {  // so at most 63, as refill_word needs
    if (s.in_next == s.in_end) next_input_chunk();
    RUVEDI_DECODER_CHECK(s.in_next >= input_buffer && s.in_next < s.in_end);
    s.bits |= static_cast<uint64_t>(*s.in_next++) << (56 - s.bit_count);
    s.bit_count += 8;
  }
}

uint64_t bits_consumed() {
  uint64_t pulled = state.chunks_before + static_cast<uint64_t>(state.reader.in_next - input_buffer);
  return pulled * 8 - state.reader.bit_count;
}

}  // namespace ruvedi::decode
