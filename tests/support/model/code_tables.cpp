// The model decoder's static Huffman codes of a block: reading their code lengths from the bit
// stream, building the decoding tables, and decoding one symbol.
//
// Codes are canonical (shortest first, equal lengths in symbol order, each
// code the previous one plus 1) and read MSB first from look_ahead. A table of
// 2^T entries is indexed by the top T bits of look_ahead: a code of L <= T bits
// fills 2^(T-L) entries with its symbol; a longer code starts at the entry
// indexed by its first T bits and walks a binary tree, one bit per level
// (tree_left on 0, tree_right on 1). In tables and tree slots a value below the
// symbol count S is a symbol and a value of S or more a node number; node
// numbers are handed out from S upward, so the literal/length code's nodes
// (510..1018) never meet those of the small codes (17..).
//
// Length fields of the small codes, stream order:
//   0..6   three bits
//   7..19  111, (length - 7) one bits, a zero bit
//   20     111 and thirteen one bits (17 bits consumed)
// Literal/length lengths come as pre-code symbols: 0 one zero length;
// 1 + 4 bits x: 3 + x zero lengths; 2 + 9 bits x: 20 + x zero lengths;
// 3..18: one length of symbol - 2.
//
// Damaged data cannot reach outside the arrays: every length set must fill the
// code space exactly (summed wide, so no wrap lets a set pass), lengths above
// 16, counts above the symbol count and zero runs past the last symbol are
// refused. A code with no valid symbol (all lengths 0, or a single-symbol form
// naming a symbol that does not exist) fills its table with kNoSymbol, which
// only a lookup refuses.
#include "support/model/code_tables.h"

#include <csetjmp>
#include <cstring>

#include "archive/format.h"
#include "archive/header_reader.h"
#include "support/model/bit_input.h"
#include "support/model/entry_decoder.h"

namespace ruvedi::model {

uint8_t literal_code_lengths[510];
uint16_t literal_code_table[4096];
uint8_t small_code_lengths[19];
uint16_t small_code_table[256];
uint16_t tree_left[1019];
uint16_t tree_right[1019];

namespace {

constexpr unsigned kLiteralSymbols = format::kLiteralLengthSymbols;  // 510
constexpr unsigned kTreeSlots = 2 * kLiteralSymbols - 1;             // 1019
constexpr unsigned kMaxLength = format::kMaxCodeLength;              // 16
// Above every symbol and node number: a lookup that meets it fails.
constexpr uint16_t kNoSymbol = 0xFFFF;

void fill_table(uint16_t* table, unsigned table_size, uint16_t value) {
  for (unsigned i = 0; i < table_size; ++i) table[i] = value;
}

}  // namespace

void bad_file_data() { longjmp(fatal_exit, static_cast<int>(ModelEnd::kBadData)); }

void build_decode_table(unsigned symbol_count, const uint8_t* lengths, unsigned table_bits,
                        uint16_t* table, unsigned table_size) {
  uint16_t count[kMaxLength + 1] = {};
  for (unsigned s = 0; s < symbol_count; ++s) {
    if (lengths[s] > kMaxLength) bad_file_data();
    if (lengths[s] != 0) ++count[lengths[s]];
  }

  // A proper code fills the 16-bit code space exactly: sum of 2^(16-L) = 65536.
  uint32_t space = 0;
  for (unsigned length = 1; length <= kMaxLength; ++length)
    space += static_cast<uint32_t>(count[length]) << (kMaxLength - length);
  if (space == 0) {
    fill_table(table, table_size, kNoSymbol);
    return;
  }
  if (space != 1u << kMaxLength) bad_file_data();

  // start[L]: first code of length L, left-aligned in 16 bits (the last one
  // wraps to 0); then, for L <= T, in table entries; weight[L] likewise.
  uint16_t start[kMaxLength + 2];
  uint16_t weight[kMaxLength + 1];
  start[1] = 0;
  for (unsigned length = 1; length <= kMaxLength; ++length)
    start[length + 1] = static_cast<uint16_t>(start[length] + (count[length] << (kMaxLength - length)));
  unsigned shift = kMaxLength - table_bits;
  for (unsigned length = 1; length <= table_bits; ++length) {
    start[length] = static_cast<uint16_t>(start[length] >> shift);
    weight[length] = static_cast<uint16_t>(1u << (table_bits - length));
  }
  for (unsigned length = table_bits + 1; length <= kMaxLength; ++length)
    weight[length] = static_cast<uint16_t>(1u << (kMaxLength - length));

  // Entries from the first long code on become tree roots; 0 marks "no node yet"
  // (never a node number, as S >= 17).
  unsigned first_root = start[table_bits + 1] >> shift;
  if (first_root != 0) {
    for (unsigned i = first_root; i < table_size; ++i) table[i] = 0;
  }

  unsigned next_node = symbol_count;
  unsigned bit_mask = 1u << (15 - table_bits);  // first bit after the table bits
  for (unsigned s = 0; s < symbol_count; ++s) {
    unsigned length = lengths[s];
    if (length == 0) continue;
    unsigned code = start[length];
    unsigned next = code + weight[length];
    start[length] = static_cast<uint16_t>(next);
    if (length <= table_bits) {
      if (next > table_size) bad_file_data();
      for (unsigned i = code; i < next; ++i) table[i] = static_cast<uint16_t>(s);
      continue;
    }
    uint16_t* slot = &table[code >> shift];
    for (unsigned level = table_bits; level < length; ++level) {
      if (*slot == 0) {
        if (next_node >= kTreeSlots) bad_file_data();
        tree_left[next_node] = 0;
        tree_right[next_node] = 0;
        *slot = static_cast<uint16_t>(next_node++);
      }
      slot = (code & bit_mask) ? &tree_right[*slot] : &tree_left[*slot];
      code = (code << 1) & 0xFFFF;
    }
    *slot = static_cast<uint16_t>(s);
  }
}

void read_small_code(unsigned symbol_count, unsigned count_width, int special_index) {
  unsigned sent = take_bits(count_width);
  if (sent == 0) {
    // Single-symbol form: every lookup yields it and consumes no bits.
    unsigned symbol = take_bits(count_width);
    memset(small_code_lengths, 0, symbol_count);
    fill_table(small_code_table, 256, symbol < symbol_count ? static_cast<uint16_t>(symbol) : kNoSymbol);
    return;
  }
  if (sent > symbol_count) bad_file_data();

  unsigned i = 0;
  while (i < sent) {
    unsigned length = look_ahead >> 13;
    if (length == 7) {
      for (unsigned mask = 1u << 12; look_ahead & mask; mask >>= 1) ++length;
    }
    skip_bits(length < 7 ? 3 : length - 3);
    small_code_lengths[i++] = static_cast<uint8_t>(length);
    if (static_cast<int>(i) == special_index) {
      unsigned zeros = take_bits(2);
      if (i + zeros > symbol_count) bad_file_data();
      while (zeros-- > 0) small_code_lengths[i++] = 0;
    }
  }
  while (i < symbol_count) small_code_lengths[i++] = 0;
  build_decode_table(symbol_count, small_code_lengths, 8, small_code_table, 256);
}

void read_literal_code() {
  unsigned sent = take_bits(9);
  if (sent == 0) {
    unsigned symbol = take_bits(9);
    memset(literal_code_lengths, 0, kLiteralSymbols);
    fill_table(literal_code_table, 4096, symbol < kLiteralSymbols ? static_cast<uint16_t>(symbol) : kNoSymbol);
    return;
  }
  if (sent > kLiteralSymbols) bad_file_data();

  unsigned i = 0;
  while (i < sent) {
    unsigned symbol = lookup_code(small_code_table, 8, format::kPreCodeSymbols, small_code_lengths);
    if (symbol >= 3) {
      literal_code_lengths[i++] = static_cast<uint8_t>(symbol - 2);
      continue;
    }
    unsigned zeros = symbol == 0 ? 1 : symbol == 1 ? 3 + take_bits(4) : 20 + take_bits(9);
    if (i + zeros > kLiteralSymbols) bad_file_data();
    memset(literal_code_lengths + i, 0, zeros);
    i += zeros;
  }
  memset(literal_code_lengths + i, 0, kLiteralSymbols - i);
  build_decode_table(kLiteralSymbols, literal_code_lengths, 12, literal_code_table, 4096);
}

// A code is at most 16 bits, so all of it lies in look_ahead before anything
// is consumed: at most 16 - T tree steps follow the table entry.
unsigned lookup_code(const uint16_t* table, unsigned table_bits, unsigned symbol_count,
                     const uint8_t* lengths) {
  unsigned value = table[look_ahead >> (16 - table_bits)];
  unsigned bit_mask = 1u << (15 - table_bits);
  while (value >= symbol_count) {
    if (value >= kTreeSlots) bad_file_data();
    value = (look_ahead & bit_mask) ? tree_right[value] : tree_left[value];
    bit_mask >>= 1;
  }
  skip_bits(lengths[value]);
  return value;
}

}  // namespace ruvedi::model
