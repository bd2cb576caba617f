// The decoder's state, shared by its parts: the input sequence and bit buffer,
// the code tables, the symbol loop and the output buffer.
//
// Bit buffer: bits are taken from bit 7 down to bit 0 of each byte, bytes in
// order, so the buffer is a 64-bit word filled from the top: its bit 63 is the
// next bit of the stream and bit_count bits from there on are valid. Below
// them the buffer may hold copies of the following bits (a word refill loads
// eight bytes but counts only the whole ones that fit), never anything else,
// so OR-ing in the same bytes again is harmless.
//
// Output buffer: the window, 26624 bytes in array order, followed by the
// bytes being decoded, kChunkWindows windows at a time. The byte at entry
// position p is output[kWindowSize + p - chunk_base]; a match at distance d
// from the entry's first byte therefore reads window byte 26624 - d, as the
// format requires (the window's write position starts at 0 for every entry).
// When a chunk is full it is handed on and its last window moves to the front;
// at the end of an entry the window is rebuilt by position modulo 26624.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/format.h"
#include "decode/decoder_checks.h"
#include "decode/entry_decoder.h"

namespace ruvedi::decode {

constexpr unsigned kWindowSize = format::kWindowSize;
constexpr unsigned kChunkWindows = 4;
constexpr unsigned kChunkSize = kChunkWindows * kWindowSize;
constexpr unsigned kInputChunk = 65536;
constexpr unsigned kZeroChunk = 64;  // supplied zero bytes are made this many at a time

// The fast loop's bounds (symbol_loop.cpp), worked out here once; the loop
// enters and goes on only while they are left, and the checked build
// (decoder_checks.h) asserts every load and store against them.
//
// Input. A word refill (refill_word) loads 8 bytes at in_next and takes the
// whole bytes among the 63 - bit_count bits it has room for: at most 7.
constexpr unsigned kRefillLoad = 8;
constexpr unsigned kRefillTake = 7;
// A pass refills at most twice, once before a position and once at its end,
// so it loads at most this many bytes from where it starts: the second
// refill's 8 after the first one's 7.
constexpr unsigned kFastPassRead = kRefillTake + kRefillLoad;  // 15
// Entering the loop refills once before the first pass.
constexpr unsigned kFastEntryRead = kRefillTake + kFastPassRead;  // 22
// The input buffer has that much room past a full chunk: were the entry test
// ever to fall short, the loads would still stay inside the program's own
// array (and the checked build would stop at the first).
constexpr unsigned kInputSlack = kFastEntryRead;
//
// Symbols. A pass decodes at most two literal/length symbols, so it needs
// two left in the block and two before stop (a symbol is decoded only while
// out < stop). The loop asks for three: as safe, and smaller code.
constexpr unsigned kFastSymbolsLeft = 3;
//
// Output. A pass writes at most a literal and a match of 256 bytes, whose
// last 16-byte piece may write 15 bytes beyond it.
constexpr unsigned kCopyOverrun = 15;
constexpr unsigned kFastPassWrite = 1 + format::kMaxMatch + kCopyOverrun;  // 272
// The caller's stop is never past the chunk's end (entry_decoder.cpp), so a
// pass always starts before it, and this much room follows it. The careful
// step's symbol, which also starts before stop, writes at most 256 bytes.
constexpr unsigned kOutputSlack = kFastPassWrite;

// Table entries (32 bits): bits 0-7 the bits to consume (for a position, its
// code and its extra bits together), 8-11 the extra bits of a position, 16-31
// the value.
constexpr uint32_t kEntryLiteral = 0x8000;   // value: the byte
constexpr uint32_t kEntrySubTable = 0x4000;  // value: where the sub-table starts
constexpr uint32_t kEntryInvalid = 0x2000;   // a code with no valid symbol: decoding fails here
// Otherwise: a match length (literal/length table) or a position base (position table).

constexpr unsigned kLiteralTableBits = 11;
constexpr unsigned kSmallTableBits = 8;
// Main table, then one sub-table of 2^(16 - T) entries for each group of codes
// longer than T bits that share their first T bits: each group holds at least
// two codes (a complete code has no single leaf below a node), so there are
// at most half as many groups as symbols.
constexpr unsigned kLiteralTableSize = 2048 + 255 * 32;  // 510 symbols
constexpr unsigned kSmallTableSize = 256 + 9 * 256;      // 19 symbols

// The bit buffer and the current input chunk. The symbol loop works on local
// copies of the fields, so that the compiler keeps them in registers (stores
// through the output pointer could otherwise alias them), and puts them back
// before every call.
struct BitReader {
  uint64_t bits;
  unsigned bit_count;
  const uint8_t* in_next;
  const uint8_t* in_end;
};

struct DecoderState {
  BitReader reader;
  uint64_t chunks_before;   // bytes of the input sequence in earlier chunks
  // The input sequence: archive bytes, 0xFF past the end of the file, zeros past compressed_size.
  uint32_t raw_left;        // compressed bytes not yet asked of the source
  uint32_t raw_read;        // bytes the source delivered
  bool end_of_file;
  unsigned key_position;    // password character keying the next byte
  const DecodeRequest* request;
  // Symbol loop.
  uint32_t block_symbols_left;
  // Output: windows of the current chunk reached so far, and the progress
  // value noted when each was reached.
  unsigned windows_reached;
  unsigned windows_flushed;
  uint32_t progress_at[kChunkWindows];
  uint64_t chunk_base;      // entry position of output_buffer[kWindowSize]
  uint32_t crc;
  bool bad;                 // the data cannot be decoded
};

extern DecoderState state;
extern uint8_t output_buffer[kWindowSize + kChunkSize + kOutputSlack];
extern uint8_t input_buffer[kInputChunk + kInputSlack];
inline constexpr uint8_t* kOutputEnd = output_buffer + sizeof output_buffer;
extern uint32_t literal_table[kLiteralTableSize];
extern uint32_t small_table[kSmallTableSize];

// The one checkpoint for data that cannot be decoded: it marks the entry bad
// and returns false, which every caller up to decode_entry passes on; that
// one hands on the windows completed so far and reports kBadData.
bool bad_data();

// Input sequence (entry_input.cpp).
void start_input(const DecodeRequest& request);
void next_input_chunk();
// Fills the bit buffer to 56..63 valid bits, wherever the input stands.
void refill_careful();
uint64_t bits_consumed();
void ungarble(uint8_t* bytes, size_t count);

// Block headers (code_tables.cpp): the count, then the three codes; false for bad data.
bool read_block_header();

// Decodes symbols until the output reaches stop (symbol_loop.cpp); nullptr for bad data.
uint8_t* decode_symbols(uint8_t* out, uint8_t* stop);

// Decodes one symbol on the shared state with every check, a block header
// first when the block is done (careful_step.cpp); nullptr for bad data,
// after bad_data().
uint8_t* decode_one_symbol(uint8_t* out);

// The helpers below are the symbol loop's steps: always inlined, whatever the
// optimisation level of the file or of link-time optimisation.
[[gnu::always_inline]] inline uint64_t load_big_endian64(const uint8_t* p) {
  uint64_t word;
  __builtin_memcpy(&word, p, 8);
  return __builtin_bswap64(word);
}

// The one word refill, of the careful step and the fast loop alike. Needs
// kRefillLoad bytes left in the chunk at in_next and at most 63 valid bits (a
// shift by 64 would be undefined); takes at most kRefillTake of them and
// leaves 56..63 valid bits.
[[gnu::always_inline]] inline void refill_word(BitReader& s) {
  RUVEDI_DECODER_CHECK(s.in_end - s.in_next >= kRefillLoad && s.bit_count <= 63);
  s.bits |= load_big_endian64(s.in_next) >> s.bit_count;
  s.in_next += (63 - s.bit_count) >> 3;
  s.bit_count |= 56;
}

[[gnu::always_inline]] inline void consume_bits(BitReader& s, unsigned count) {
  RUVEDI_DECODER_CHECK(count <= s.bit_count);
  s.bits <<= count;
  s.bit_count -= count;
}

// The next count (0..16) bits as a number, without consuming them.
[[gnu::always_inline]] inline unsigned peek_bits(const BitReader& s, unsigned count) {
  return static_cast<unsigned>((s.bits >> (63 - count)) >> 1);
}

// A table lookup: the entry for the next code, its bits consumed. Needs 16 valid bits.
[[gnu::always_inline]] inline uint32_t lookup_symbol(BitReader& s, const uint32_t* table, unsigned table_bits) {
  uint32_t entry = table[s.bits >> (64 - table_bits)];
  if (entry & kEntrySubTable) {
    consume_bits(s, table_bits);
    entry = table[(entry >> 16) + peek_bits(s, format::kMaxCodeLength - table_bits)];
  }
  consume_bits(s, entry & 0xFF);
  return entry;
}

// The rest of a literal/length lookup, given the main table's entry for the
// next bits: the sub-table step if there is one, then the code consumed.
// Needs 16 valid bits.
[[gnu::always_inline]] inline uint32_t finish_literal_or_length(uint32_t entry, uint64_t& bits, unsigned& bit_count) {
  if (entry & kEntrySubTable) [[unlikely]] {
    RUVEDI_DECODER_CHECK(format::kMaxCodeLength <= bit_count);
    bits <<= kLiteralTableBits;
    bit_count -= kLiteralTableBits;
    entry = literal_table[(entry >> 16) + (bits >> (64 + kLiteralTableBits - format::kMaxCodeLength))];
  }
  RUVEDI_DECODER_CHECK((entry & 0xFF) <= bit_count);
  bits <<= entry & 0x3F;
  bit_count -= entry & 0xFF;
  return entry;
}

// The main table's entry for the next bits. Needs 11 valid bits, and stays
// right when a refill adds bits below them.
[[gnu::always_inline]] inline uint32_t look_up_literal_or_length(uint64_t bits) {
  return literal_table[bits >> (64 - kLiteralTableBits)];
}

[[gnu::always_inline]] inline uint32_t next_literal_or_length(uint64_t& bits, unsigned& bit_count) {
  return finish_literal_or_length(look_up_literal_or_length(bits), bits, bit_count);
}

// Position code and its extra bits (entries count both), as a distance
// (position + 1); 0 for a code without symbols or a position beyond the
// window. Needs 31 valid bits.
[[gnu::always_inline]] inline unsigned next_distance(uint64_t& bits, unsigned& bit_count) {
  uint32_t entry = small_table[bits >> (64 - kSmallTableBits)];
  if (entry & kEntrySubTable) [[unlikely]] {
    RUVEDI_DECODER_CHECK(format::kMaxCodeLength <= bit_count);
    bits <<= kSmallTableBits;
    bit_count -= kSmallTableBits;
    entry = small_table[(entry >> 16) + (bits >> (64 + kSmallTableBits - format::kMaxCodeLength))];
  }
  unsigned total = entry & 0xFF;
  unsigned extra = (entry >> 8) & 0xF;
  unsigned position = (entry >> 16) + static_cast<unsigned>(((bits >> 1) >> (63 - total)) & ((1u << extra) - 1));
  RUVEDI_DECODER_CHECK(total <= bit_count);
  bits <<= total;
  bit_count -= total;
  if ((entry & kEntryInvalid) || position > format::kMaxMatchPosition) return 0;
  return position + 1;
}

}  // namespace ruvedi::decode
