// Decoding one entry's data into the output sink, with the progress display.
//
// Stored entries (method 0) are read a chunk of windows at a time into the
// output buffer; each window (26624 bytes, the last one shorter) is unGarbled,
// added to the CRC and handed on, then the progress shows the bytes done.
// Every other method is the LZ77 decoder (symbol_loop.cpp); decoding stops
// once original_size bytes are produced, a match in progress still completed,
// and its bytes go out too. Its progress display shows at every window
// boundary the byte count reached by the symbol that crossed it, before that
// window goes out; the last, partial window goes out without one.
//
// Both fill the output buffer by entry position, so the window they leave
// behind is the same: byte i is the last one written at a position congruent
// to i modulo 26624, the rest as the previous entry left it (decoder_state.h).
//
// Bad data ends decoding at once (bad_data, whose false result every caller
// passes on): the windows completed before it still go out, with their
// progress displays, as they would have one by one.
#include "decode/entry_decoder.h"

#include <cstring>

#include "archive/crc32.h"
#include "decode/decoder_state.h"

namespace ruvedi {

namespace decode {

DecoderState state;
uint8_t output_buffer[kWindowSize + kChunkSize + kOutputSlack];
uint32_t literal_table[kLiteralTableSize];
uint32_t small_table[kSmallTableSize];

bool bad_data() {
  state.bad = true;
  return false;
}

namespace {

uint8_t* const kChunkStart = output_buffer + kWindowSize;

void show_progress(uint32_t done) {
  const ProgressRule& progress = state.request->progress;
  if (progress.show != nullptr) progress.show(progress.context, done);
}

void send(const uint8_t* bytes, size_t count) {
  RUVEDI_DECODER_CHECK(bytes >= kChunkStart && bytes + count <= kChunkStart + kChunkSize);
  state.crc = crc32_update(state.crc, bytes, count);
  const OutputSink& sink = state.request->sink;
  sink.write(sink.context, bytes, count);
}

// Hands on the windows of the chunk reached since the last flush.
void flush_reached_windows() {
  for (; state.windows_flushed < state.windows_reached; ++state.windows_flushed) {
    show_progress(state.progress_at[state.windows_flushed]);
    send(kChunkStart + state.windows_flushed * kWindowSize, kWindowSize);
  }
}

// Copies count bytes forward, sixteen at a time (the program's own memcpy goes
// byte by byte); to lies below from, and the ranges do not overlap.
void copy_forward(uint8_t* to, const uint8_t* from, size_t count) {
  RUVEDI_DECODER_CHECK(to >= output_buffer && to + count <= from && from + count <= kOutputEnd);
  for (; count >= 16; count -= 16, to += 16, from += 16) __builtin_memcpy(to, from, 16);
  while (count-- > 0) *to++ = *from++;
}

// The window after count bytes of the chunk: by position modulo 26624, the
// last complete window of the chunk (or the one before it) and then the
// bytes of the partial one over its start.
void rebuild_window(size_t count) {
  size_t whole = count / kWindowSize;
  size_t partial = count % kWindowSize;
  if (whole > 0) copy_forward(output_buffer, output_buffer + whole * kWindowSize, kWindowSize);
  copy_forward(output_buffer, kChunkStart + whole * kWindowSize, partial);
}

void start_chunk() {
  state.windows_reached = 0;
  state.windows_flushed = 0;
}

DecodeOutcome copy_stored_data(const EntryHeader& header) {
  const ByteSource& source = state.request->source;
  uint32_t left = header.compressed_size;
  uint32_t done = 0;
  show_progress(0);
  while (left > 0) {
    size_t want = left < kChunkSize ? left : kChunkSize;
    RUVEDI_DECODER_CHECK(want <= kChunkSize);
    size_t got = source.read(source.context, kChunkStart, want);
    state.raw_read += static_cast<uint32_t>(got);
    for (size_t at = 0; at < want; at += kWindowSize) {
      size_t piece = want - at < kWindowSize ? want - at : kWindowSize;
      if (at + piece > got) return DecodeOutcome::kReadFailed;
      ungarble(kChunkStart + at, piece);
      send(kChunkStart + at, piece);
      left -= static_cast<uint32_t>(piece);
      done += static_cast<uint32_t>(piece);
      show_progress(done);
    }
    rebuild_window(want);
  }
  return DecodeOutcome::kDecoded;
}

void decode_compressed_data(const EntryHeader& header) {
  start_input(*state.request);
  state.block_symbols_left = 0;
  state.chunk_base = 0;
  show_progress(0);
  uint8_t* out = kChunkStart;
  uint8_t* boundary = kChunkStart + kWindowSize;
  for (;;) {
    uint64_t produced = state.chunk_base + static_cast<uint64_t>(out - kChunkStart);
    if (produced >= header.original_size) break;
    uint8_t* stop = boundary;
    uint64_t to_end = header.original_size - state.chunk_base;
    if (to_end < static_cast<uint64_t>(stop - kChunkStart)) stop = kChunkStart + to_end;
    out = decode_symbols(out, stop);
    if (out == nullptr) {  // bad data
      flush_reached_windows();
      return;
    }
    if (out < boundary) continue;
    state.progress_at[state.windows_reached++] =
        static_cast<uint32_t>(state.chunk_base + static_cast<uint64_t>(out - kChunkStart));
    boundary += kWindowSize;
    if (state.windows_reached == kChunkWindows) {
      // The chunk is full: out it goes; its last window and the bytes of the
      // symbol that ran past it move to the front.
      flush_reached_windows();
      size_t over = static_cast<size_t>(out - (kChunkStart + kChunkSize));
      rebuild_window(kChunkSize);
      copy_forward(kChunkStart, kChunkStart + kChunkSize, over);
      state.chunk_base += kChunkSize;
      out -= kChunkSize;
      boundary = kChunkStart + kWindowSize;
      start_chunk();
    }
  }
  flush_reached_windows();
  size_t count = static_cast<size_t>(out - kChunkStart);
  size_t partial = count % kWindowSize;
  if (partial > 0) send(out - partial, partial);
  rebuild_window(count);
}

}  // namespace
}  // namespace decode

DecodeResult decode_entry(const DecodeRequest& request) {
  using namespace decode;
  const EntryHeader& header = *request.header;
  state.request = &request;
  state.crc = kCrcPreset;
  state.raw_read = 0;
  state.key_position = 0;
  state.bad = false;
  start_chunk();
  DecodeResult result{DecodeOutcome::kDecoded, 0, 0};
  if (header.method == format::kMethodStored) {
    result.outcome = copy_stored_data(header);
    result.bytes_taken = state.raw_read;
  } else {
    decode_compressed_data(header);
    if (state.bad) {
      result.outcome = DecodeOutcome::kBadData;
      return result;
    }
    uint64_t taken = (16 + bits_consumed() + 7) / 8;
    if (taken > header.compressed_size) taken = header.compressed_size;
    result.bytes_taken = static_cast<uint32_t>(taken);
    // The bytes of the 16 bits ahead that were never asked for still count as taken.
    while (state.raw_read < taken && !state.end_of_file) {
      size_t want = static_cast<size_t>(taken - state.raw_read);
      RUVEDI_DECODER_CHECK(want <= kInputChunk);
      size_t got = request.source.read(request.source.context, input_buffer, want);
      state.raw_read += static_cast<uint32_t>(got);
      state.end_of_file = got < want;
    }
    if (state.raw_read > taken) request.source.give_back(request.source.context, state.raw_read - taken);
  }
  result.crc = ~state.crc;
  return result;
}

const uint8_t* decoder_window() { return decode::output_buffer; }

void clear_decoder_window() { memset(decode::output_buffer, 0, decode::kWindowSize); }

}  // namespace ruvedi
