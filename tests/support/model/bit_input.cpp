// The model decoder's bit input over an entry's stored bytes, and the unGarble step.
//
// Stream order: bit 7 of the first stored byte first, down to bit 0, then the
// next byte. look_ahead holds the next 16 bits (next bit = its MSB); spare_bits
// holds, left-aligned, the bits of the byte taken last that have not yet moved
// into look_ahead, and spare_count says how many of them are valid (0..7).
// A byte is taken only when more bits are consumed than spare_count holds, so
// after c consumed bits exactly ceil((16 + c) / 8) bytes have been taken. That
// is what leaves the archive stream at the next header without a seek: a
// well-formed entry ends within two bytes of its last code's last bit.
//
// Byte source: while compressed_size is above 0 the next archive byte (0xFF at
// the end of the file, unreported: the damage shows later as bad code lengths
// or a CRC mismatch); afterwards zero bytes, taking nothing from the stream.
// Every byte, supplied ones too, passes unGarble for a garbled entry, so the
// password position advances the same way however the entry ends.
#include "support/model/bit_input.h"

#include <cstring>

#include "archive/header_reader.h"
#include "control/options.h"

namespace ruvedi::model {

ModelStream model_stream;

int stream_get_byte() {
  if (model_stream.position >= model_stream.size) return -1;
  return model_stream.bytes[model_stream.position++];
}

size_t stream_read(uint8_t* buffer, size_t count) {
  size_t left = model_stream.position < model_stream.size ? model_stream.size - model_stream.position : 0;
  if (count > left) count = left;
  if (count > 0) memcpy(buffer, model_stream.bytes + model_stream.position, count);
  model_stream.position += count;
  return count;
}

uint16_t look_ahead;
uint8_t spare_bits;
uint8_t spare_count;

namespace {

unsigned password_position;  // index of the password character keying the next byte

uint8_t next_data_byte() {
  uint8_t byte = 0;
  if (entry_header.compressed_size > 0) {
    --entry_header.compressed_size;
    byte = static_cast<uint8_t>(stream_get_byte());  // the end of the file reads as 0xFF
  }
  if (entry_header.garbled) byte = ungarble_byte(byte);
  return byte;
}

}  // namespace

void start_bit_input() {
  look_ahead = 0;
  spare_bits = 0;
  spare_count = 0;
  skip_bits(16);
}

// The innermost routine of decoding: once per code and per extra-bits field.
// Callers ask for 0..16 bits with valid data, up to 20 for damaged length fields.
void skip_bits(unsigned count) {
  unsigned bits = look_ahead;
  unsigned spare = spare_bits;
  unsigned have = spare_count;
  if (count <= have) {
    bits = (bits << count) | (spare >> (8 - count));
    spare_bits = static_cast<uint8_t>(spare << count);
    spare_count = static_cast<uint8_t>(have - count);
    look_ahead = static_cast<uint16_t>(bits);
    return;
  }
  // All spare bits move in; whole bytes follow while 8 or more bits are missing.
  bits = (bits << have) | (spare >> (8 - have));
  unsigned need = count - have;
  for (;;) {
    unsigned byte = next_data_byte();
    if (need <= 8) {
      bits = (bits << need) | (byte >> (8 - need));
      spare_bits = static_cast<uint8_t>(byte << need);
      spare_count = static_cast<uint8_t>(8 - need);
      break;
    }
    bits = (bits << 8) | byte;
    need -= 8;
  }
  look_ahead = static_cast<uint16_t>(bits);
}

unsigned take_bits(unsigned count) {
  unsigned value = look_ahead >> (16 - count);
  skip_bits(count);
  return value;
}

void restart_ungarble() { password_position = 0; }

// key = garble_modifier + password[position] (mod 256); the position cycles
// through the password exactly as typed. An empty password keys with 0.
uint8_t ungarble_byte(uint8_t byte) {
  const char* password = run_options.password;
  if (password[password_position] == '\0') password_position = 0;
  uint8_t key = static_cast<uint8_t>(entry_header.garble_modifier +
                                     static_cast<uint8_t>(password[password_position]));
  if (password[password_position] != '\0') ++password_position;
  if (password[password_position] == '\0') password_position = 0;
  return static_cast<uint8_t>(byte ^ key);
}

}  // namespace ruvedi::model
