// The model decoder (the program's first decoder, see entry_decoder.cpp):
// bit input over an entry's stored bytes, with the unGarble step.
//
// Bits are taken from bit 7 down to bit 0 of each byte, bytes in file order.
// look_ahead always holds the next 16 bits, its MSB first. Past the entry's
// compressed_size the source supplies zero bytes; past the end of the file, 0xFF.
// Every byte taken, supplied ones included, passes unGarble when the entry is garbled.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvedi::model {

// The archive the model reads: a file's bytes in memory and the position in
// them, in place of the program's archive stream of the time.
struct ModelStream {
  const uint8_t* bytes;
  size_t size;
  size_t position;
};
extern ModelStream model_stream;

// The next byte, or -1 at the end of the file.
int stream_get_byte();
// Up to count bytes; fewer only at the end of the file.
size_t stream_read(uint8_t* buffer, size_t count);

extern uint16_t look_ahead;
extern uint8_t spare_bits;   // left-aligned bits of the last byte not yet in look_ahead
extern uint8_t spare_count;  // 0..7 between calls

void start_bit_input();
void skip_bits(unsigned count);
unsigned take_bits(unsigned count);  // count 0..16

void restart_ungarble();
uint8_t ungarble_byte(uint8_t byte);

}  // namespace ruvedi::model
