// CRC-32 with slicing-by-8 tables built at start-up (8 KiB of zeros in the
// program file would cost nothing, but 8 KiB of values would not fit it).
//
// table[0][i] is eight reflected shift steps of i (polynomial 0xEDB88320):
// one lookup replaces eight bit steps. table[k][i] is table[0][i] carried
// through k more zero bytes, so eight bytes are folded in at once: the low
// four XOR-ed with the register and the high four, each through its own table.
// Check values: table[0][1] = 0x77073096, table[0][255] = 0x2D02EF8D; the CRC
// of "123456789" is 0xCBF43926.
#include "archive/crc32.h"

#include <cstring>

namespace ruvedi {

uint32_t crc_register;

namespace {
uint32_t crc_table[8][256];
}

void crc_make_table() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int step = 0; step < 8; ++step) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    crc_table[0][i] = value;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (int k = 1; k < 8; ++k) crc_table[k][i] = (crc_table[k - 1][i] >> 8) ^ crc_table[0][crc_table[k - 1][i] & 0xFF];
  }
}

uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count) {
  // Eight bytes per pass (little-endian loads), then the rest one at a time.
  for (; count >= 8; count -= 8, bytes += 8) {
    uint32_t low, high;
    memcpy(&low, bytes, 4);
    memcpy(&high, bytes + 4, 4);
    low ^= crc;
    crc = crc_table[7][low & 0xFF] ^ crc_table[6][(low >> 8) & 0xFF] ^ crc_table[5][(low >> 16) & 0xFF] ^
          crc_table[4][low >> 24] ^ crc_table[3][high & 0xFF] ^ crc_table[2][(high >> 8) & 0xFF] ^
          crc_table[1][(high >> 16) & 0xFF] ^ crc_table[0][high >> 24];
  }
  for (; count > 0; --count) crc = (crc >> 8) ^ crc_table[0][(crc ^ *bytes++) & 0xFF];
  return crc;
}

void crc_update(const uint8_t* bytes, size_t count) { crc_register = crc32_update(crc_register, bytes, count); }

}  // namespace ruvedi
