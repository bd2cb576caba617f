// The model decoder (see entry_decoder.cpp): the static Huffman codes of a
// block: the pre-code (19 symbols), the literal/length code (510 symbols,
// 12-bit lookup table) and the position code (17 symbols, 8-bit lookup table).
// Codes longer than the table bits continue in binary trees.
#pragma once
#include <cstdint>

namespace ruvedi::model {

extern uint8_t literal_code_lengths[510];
extern uint16_t literal_code_table[4096];
extern uint8_t small_code_lengths[19];
extern uint16_t small_code_table[256];
extern uint16_t tree_left[1019];
extern uint16_t tree_right[1019];

void build_decode_table(unsigned symbol_count, const uint8_t* lengths, unsigned table_bits,
                        uint16_t* table, unsigned table_size);
// special_index < 0: none.
void read_small_code(unsigned symbol_count, unsigned count_width, int special_index);
void read_literal_code();
unsigned lookup_code(const uint16_t* table, unsigned table_bits, unsigned symbol_count,
                     const uint8_t* lengths);

// The one exit for compressed data that cannot be decoded: back to
// decode_entry_data, which reports ModelEnd::kBadData ("Bad file data").
[[noreturn]] void bad_file_data();

}  // namespace ruvedi::model
