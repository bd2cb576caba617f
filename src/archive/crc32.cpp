// CRC-32 with a 256-entry table: each entry is eight reflected shift steps of
// its index (polynomial 0xEDB88320), so one lookup replaces eight bit steps.
// Check values: table[1] = 0x77073096, table[255] = 0x2D02EF8D; the CRC of
// "123456789" is 0xCBF43926.
#include "archive/crc32.h"

namespace ruvedi {

uint32_t crc_register;

namespace {
uint32_t crc_table[256];
}

void crc_make_table() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int step = 0; step < 8; ++step) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    crc_table[i] = value;
  }
}

void crc_update(const uint8_t* bytes, size_t count) {
  uint32_t crc = crc_register;
  // Four bytes per pass, then the rest one at a time; the result is the same
  // as byte by byte.
  size_t quads = count / 4;
  while (quads--) {
    crc = (crc >> 8) ^ crc_table[(crc ^ bytes[0]) & 0xFF];
    crc = (crc >> 8) ^ crc_table[(crc ^ bytes[1]) & 0xFF];
    crc = (crc >> 8) ^ crc_table[(crc ^ bytes[2]) & 0xFF];
    crc = (crc >> 8) ^ crc_table[(crc ^ bytes[3]) & 0xFF];
    bytes += 4;
  }
  for (size_t rest = count % 4; rest; --rest) crc = (crc >> 8) ^ crc_table[(crc ^ *bytes++) & 0xFF];
  crc_register = crc;
}

}  // namespace ruvedi
