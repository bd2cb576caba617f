// The program's first decoder, kept as the exact model of what decoding must
// do: the fast decoder is compared with it on every kind of stream. It is the
// program's code as it was, with three changes: the fatal exits come back to
// decode_entry_data, printing goes into printed_text, and the output goes into
// written_bytes (the text rule and the break poll now belong to the caller).
//
// It reads the archive from model_stream (bit_input.h), and entry_header and
// the password as it did.
//
// Stored entries (method 0) are read in chunks of up to 26624 bytes into the
// window. Every other method is the LZ77 decoder: one bit stream of blocks
//   16 bits   literal/length symbols in the block (0 means 65536)
//   pre-code, literal/length code, position code (see code_tables.cpp)
//   symbols   c < 256: the byte c; 256..509: a match of c - 253 bytes (3..256),
//             followed by a position symbol j: 0 is position 0, j >= 1 is
//             2^(j-1) + (j-1) extra bits (MSB first)
// with no end marker: decoding stops once original_size bytes are produced (a
// match in progress is still completed). A match copies from position + 1
// bytes behind the end of the output, forward and byte by byte, so it may
// overlap what it writes. The 26624-byte window is circular; it is flushed to
// the sink only when full, so the sink, the CRC and the progress display run
// once per window. Its contents carry over from one entry to the next.
#include "support/model/entry_decoder.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdio>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/header_reader.h"
#include "control/options.h"
#include "support/model/bit_input.h"
#include "support/model/code_tables.h"
#include "files/listing.h"

namespace ruvedi::model {

std::string printed_text;
std::vector<uint8_t> written_bytes;
jmp_buf fatal_exit;

uint8_t window[format::kWindowSize];

namespace {

constexpr unsigned kWindowSize = format::kWindowSize;

uint16_t block_symbols_left;  // literal/length symbols still to come in this block
uint32_t progress_total;      // the 100 per cent mark

// The window decoder's position: window_end is where the next byte goes,
// produced counts every byte decided so far (a match counts whole from its start).
unsigned window_end;
uint64_t produced;

void window_full() {
  window_end = 0;
  show_progress(static_cast<uint32_t>(produced));
  write_output(window, kWindowSize);
}

void start_decoding() {
  block_symbols_left = 0;
  start_bit_input();
}

unsigned decode_literal_length() {
  if (block_symbols_left == 0) {
    block_symbols_left = static_cast<uint16_t>(take_bits(16));
    read_small_code(format::kPreCodeSymbols, 5, 3);
    read_literal_code();
    read_small_code(format::kPositionSymbols, 5, -1);
  }
  --block_symbols_left;  // from 0 this wraps, so a count of 0 yields 65536 symbols
  return lookup_code(literal_code_table, 12, format::kLiteralLengthSymbols, literal_code_lengths);
}

unsigned decode_position() {
  unsigned symbol = lookup_code(small_code_table, 8, format::kPositionSymbols, small_code_lengths);
  if (symbol == 0) return 0;
  return (1u << (symbol - 1)) + take_bits(symbol - 1);
}

// Copies length bytes from distance position + 1 behind window_end, forward,
// one byte at a time; both ends wrap at the window's end, and a full window is
// flushed at once. Every byte read already holds its final value.
void copy_match(unsigned length, unsigned position) {
  if (position > static_cast<unsigned>(format::kMaxMatchPosition)) bad_file_data();
  unsigned from = window_end >= position + 1 ? window_end - position - 1
                                             : window_end + kWindowSize - position - 1;
  while (length-- > 0) {
    window[window_end] = window[from];
    if (++window_end == kWindowSize) window_full();
    if (++from == kWindowSize) from = 0;
  }
}

// The symbol loop: runs until original_size bytes have been produced. Each
// symbol adds at least one byte, so it ends whatever the data.
void decode_symbols(uint32_t original_size) {
  while (produced < original_size) {
    unsigned symbol = decode_literal_length();
    if (symbol < 256) {
      window[window_end] = static_cast<uint8_t>(symbol);
      ++produced;
      if (++window_end == kWindowSize) window_full();
    } else {
      unsigned length = symbol - 253;
      produced += length;
      copy_match(length, decode_position());
    }
  }
}

void copy_stored_data() {
  uint32_t done = 0;
  show_progress(0);
  while (entry_header.compressed_size > 0) {
    size_t chunk = entry_header.compressed_size < kWindowSize ? entry_header.compressed_size : kWindowSize;
    if (stream_read(window, chunk) != chunk) longjmp(fatal_exit, static_cast<int>(ModelEnd::kReadFailed));
    if (entry_header.garbled) {
      for (size_t i = 0; i < chunk; ++i) window[i] = ungarble_byte(window[i]);
    }
    write_output(window, chunk);
    entry_header.compressed_size -= static_cast<uint32_t>(chunk);
    done += static_cast<uint32_t>(chunk);
    show_progress(done);
  }
}

void decode_compressed_data() {
  start_decoding();
  show_progress(0);
  produced = 0;
  window_end = 0;
  decode_symbols(entry_header.original_size);
  // The last, partial window: no progress display for it.
  if (window_end > 0) write_output(window, window_end);
}

}  // namespace

namespace {

void print(const char* format, ...) {
  char text[64];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  printed_text += text;
}

}  // namespace

ModelEnd decode_entry_data() {
  int fatal = setjmp(fatal_exit);
  if (fatal != 0) return static_cast<ModelEnd>(fatal);
  crc_register = kCrcPreset;
  print("%10ld bytes, ", static_cast<long>(entry_header.original_size));
  if (entry_header.file_type != format::kTypeDirectory) {
    restart_ungarble();
    progress_total = entry_header.original_size;
    if (entry_header.method == format::kMethodStored)
      copy_stored_data();
    else
      decode_compressed_data();
  }
  if (~crc_register == entry_header.file_crc) {
    print("OK   \n");
  } else {
    print("Data error!\n");
  }
  return ModelEnd::kDecoded;
}

void write_output(const uint8_t* bytes, size_t count) {
  crc_update(bytes, count);
  written_bytes.insert(written_bytes.end(), bytes, bytes + count);
}

// "%4d%%" then five backspaces, so each display overwrites the last and the
// five characters of "OK   " cover the final one.
void show_progress(uint32_t done) {
  if (run_options.no_progress) return;
  print("%4d%%\b\b\b\b\b", ratio_per_mille(static_cast<int32_t>(done), static_cast<int32_t>(progress_total)) / 10);
}

}  // namespace ruvedi::model
