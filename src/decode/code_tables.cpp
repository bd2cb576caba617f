// A block's header: its symbol count and its three static Huffman codes, read
// from the bit stream and turned into lookup tables.
//
// Stream order of a block header:
//   16 bits   literal/length symbols in the block (0 means 65536)
//   pre-code (19 symbols), literal/length code (510), position code (17)
// A small code (pre-code, position code) is a 5-bit count n; n = 0 is the
// single-symbol form: 5 more bits name the one symbol, which every lookup
// yields without consuming a bit. Otherwise n length fields follow:
//   0..6   three bits
//   7..19  111, (length - 7) one bits, a zero bit
//   20     111 and thirteen one bits, then any bit (17 bits consumed)
// and after the pre-code's third length, 2 bits of further zero lengths.
// The literal/length code is a 9-bit count n (0: 9 more bits name the single
// symbol), then pre-code symbols until n lengths are set: 0 one zero length;
// 1 + 4 bits x: 3 + x zero lengths; 2 + 9 bits x: 20 + x zero lengths;
// 3..18: one length of symbol - 2.
//
// Codes are canonical and read MSB first. A table is indexed by the next T
// stream bits (11 for the literal/length code, 8 for the small ones); a code
// of L <= T bits fills 2^(T-L) entries; longer codes sharing their first T
// bits get a sub-table indexed by the remaining 16 - T bits. A position's
// entries count its extra bits with its code, so both are consumed at once.
//
// Damage is refused the same way throughout: lengths above 16, a set of
// lengths that does not fill the code space exactly, counts above the symbol
// count and zero runs past the last symbol are bad data. A code with no valid
// symbol (all lengths 0, or a single-symbol form naming a symbol that does not
// exist) is built with invalid entries that only a lookup refuses.
#include <cstring>

#include "decode/decoder_state.h"

namespace ruvedi::decode {

namespace {

constexpr unsigned kMaxLength = format::kMaxCodeLength;
constexpr unsigned kLiteralSymbols = format::kLiteralLengthSymbols;

enum class CodeKind { kPreCode, kLiteralLength, kPosition };

uint8_t code_lengths[kLiteralSymbols];
// How many symbols have each length, counted as the lengths are read (a
// small code's length field can say up to 20).
constexpr unsigned kMaxLengthField = 20;
unsigned length_count[kMaxLengthField + 1];
// The symbols with a code (length above 0), in symbol order, listed as they
// are read so that the table is built without passing over the others.
uint16_t coded_symbols[kLiteralSymbols];
unsigned coded_count;

void start_code() {
  memset(length_count, 0, sizeof length_count);
  coded_count = 0;
}

// Symbol i has length (0..20).
void set_length(unsigned i, unsigned length) {
  code_lengths[i] = static_cast<uint8_t>(length);
  ++length_count[length];
  coded_symbols[coded_count] = static_cast<uint16_t>(i);
  coded_count += length != 0;
}

// What a symbol's table entry holds, apart from its bit count.
uint32_t symbol_entry(CodeKind kind, unsigned symbol) {
  if (kind == CodeKind::kLiteralLength) {
    if (symbol < 256) return (symbol << 16) | kEntryLiteral;
    return (symbol - 253) << 16;  // the match length, 3..256
  }
  if (kind == CodeKind::kPosition && symbol > 0) {
    // Symbol j: position 2^(j-1) plus j-1 extra bits, consumed with the code:
    // the bit count (bits 0-7) counts them, and the code's length is added.
    return (1u << (symbol - 1 + 16)) | ((symbol - 1) << 8) | (symbol - 1);
  }
  return symbol << 16;
}

// count is a power of two; from four on, whole 16-byte stores.
void fill_entries(uint32_t* table, size_t count, uint32_t entry) {
  if (count < 4) {
    for (size_t i = 0; i < count; ++i) table[i] = entry;
    return;
  }
  typedef uint32_t Four __attribute__((vector_size(16)));
  Four four = {entry, entry, entry, entry};
  for (size_t i = 0; i < count; i += 4) __builtin_memcpy(table + i, &four, 16);
}

bool build_table(CodeKind kind, unsigned table_bits, uint32_t* table) {
  const unsigned* count = length_count;
  for (unsigned length = kMaxLength + 1; length <= kMaxLengthField; ++length) {
    if (count[length] != 0) return bad_data();
  }
  // Each length's first code, left-aligned in 16 bits. A proper code fills the
  // 16-bit code space exactly: the sum of 2^(16-L) is 65536.
  uint32_t next_code[kMaxLength + 1];
  uint32_t space = 0;
  for (unsigned length = 1; length <= kMaxLength; ++length) {
    next_code[length] = space;
    space += count[length] << (kMaxLength - length);
  }
  if (space == 0) {
    fill_entries(table, 1u << table_bits, kEntryInvalid);
    return true;
  }
  if (space != 1u << kMaxLength) return bad_data();

  // Codes are canonical: those of one length follow each other in symbol
  // order, after every shorter one. So the codes longer than T bits come last
  // and start on a T-bit boundary, two or more under each T-bit prefix, and
  // each prefix's sub-table can sit at a place fixed by the prefix alone.
  unsigned sub_bits = kMaxLength - table_bits;
  unsigned first_long_prefix = next_code[table_bits + 1] >> sub_bits;
  for (unsigned i = 0; i < coded_count; ++i) {
    unsigned symbol = coded_symbols[i];
    unsigned length = code_lengths[symbol];
    uint32_t code = next_code[length];
    next_code[length] = code + (1u << (kMaxLength - length));
    uint32_t entry = symbol_entry(kind, symbol);
    if (length <= table_bits) {
      fill_entries(table + (code >> sub_bits), 1u << (table_bits - length), entry + length);
    } else {
      unsigned prefix = code >> sub_bits;
      unsigned sub_start = (1u << table_bits) + ((prefix - first_long_prefix) << sub_bits);
      RUVEDI_DECODER_CHECK(sub_start + (1u << sub_bits) <=
                           (table_bits == kLiteralTableBits ? kLiteralTableSize : kSmallTableSize));
      table[prefix] = (sub_start << 16) | kEntrySubTable | table_bits;
      unsigned rest = length - table_bits;
      fill_entries(table + sub_start + (code & ((1u << sub_bits) - 1)), 1u << (sub_bits - rest), entry + rest);
    }
  }
  return true;
}

unsigned take_bits(unsigned count) {
  if (state.reader.bit_count < count) refill_careful();
  unsigned value = peek_bits(state.reader, count);
  consume_bits(state.reader, count);
  return value;
}

// The symbol, or kEntryInvalid for a code without symbols.
uint32_t lookup_careful(unsigned table_bits, uint32_t* table) {
  if (state.reader.bit_count < kMaxLength) refill_careful();
  uint32_t entry = lookup_symbol(state.reader, table, table_bits);
  return entry & kEntryInvalid ? kEntryInvalid : entry >> 16;
}

// Reads a small code: symbol_count symbols, a 5-bit count; special_index > 0:
// the count of further zero lengths comes after that many lengths.
bool read_small_code(CodeKind kind, unsigned symbol_count, unsigned special_index) {
  unsigned sent = take_bits(5);
  if (sent == 0) {
    unsigned symbol = take_bits(5);
    fill_entries(small_table, 1u << kSmallTableBits,
                 symbol < symbol_count ? symbol_entry(kind, symbol) : kEntryInvalid);
    return true;
  }
  if (sent > symbol_count) return bad_data();
  start_code();
  unsigned i = 0;
  while (i < sent) {
    if (state.reader.bit_count < 17) refill_careful();
    unsigned length = peek_bits(state.reader, 3);
    if (length == 7) {
      // Up to 13 one bits lengthen it, each by one.
      uint64_t ones = ~(state.reader.bits << 3) | (uint64_t{1} << 50);
      length += static_cast<unsigned>(__builtin_clzll(ones));
    }
    consume_bits(state.reader, length < 7 ? 3 : length - 3);
    set_length(i++, length);
    if (i == special_index) {
      unsigned zeros = take_bits(2);
      if (i + zeros > symbol_count) return bad_data();
      while (zeros-- > 0) code_lengths[i++] = 0;
    }
  }
  memset(code_lengths + i, 0, symbol_count - i);
  return build_table(kind, kSmallTableBits, small_table);
}

bool read_literal_code() {
  unsigned sent = take_bits(9);
  if (sent == 0) {
    unsigned symbol = take_bits(9);
    fill_entries(literal_table, 1u << kLiteralTableBits,
                 symbol < kLiteralSymbols ? symbol_entry(CodeKind::kLiteralLength, symbol) : kEntryInvalid);
    return true;
  }
  if (sent > kLiteralSymbols) return bad_data();
  start_code();
  unsigned i = 0;
  while (i < sent) {
    uint32_t symbol = lookup_careful(kSmallTableBits, small_table);
    if (symbol == kEntryInvalid) return bad_data();
    if (symbol >= 3) {
      set_length(i++, symbol - 2);
      continue;
    }
    unsigned zeros = symbol == 0 ? 1 : symbol == 1 ? 3 + take_bits(4) : 20 + take_bits(9);
    if (i + zeros > kLiteralSymbols) return bad_data();
    memset(code_lengths + i, 0, zeros);
    i += zeros;
  }
  memset(code_lengths + i, 0, kLiteralSymbols - i);
  return build_table(CodeKind::kLiteralLength, kLiteralTableBits, literal_table);
}

}  // namespace

bool read_block_header() {
  unsigned count = take_bits(16);
  state.block_symbols_left = count == 0 ? format::kMaxBlockSymbols : count;
  return read_small_code(CodeKind::kPreCode, format::kPreCodeSymbols, 3) && read_literal_code() &&
         read_small_code(CodeKind::kPosition, format::kPositionSymbols, 0);
}

}  // namespace ruvedi::decode
