// CRC-32 with slicing-by-8 tables built at start-up (8 KiB of values would
// not fit in the program file), and the processor's own instructions where
// it has them (crc32_machine.h: asked once, when the tables are built).
//
// table[0][i] is eight reflected shift steps of i (polynomial 0xEDB88320):
// one lookup replaces eight bit steps. table[k][i] is table[0][i] carried
// through k more zero bytes, so eight bytes are folded in at once: the low
// four XOR-ed with the register and the high four, each through its own table.
//
// Check values: table[0][1] = 0x77073096, table[0][255] = 0x2D02EF8D; the CRC
// of "123456789" is 0xCBF43926.
//
// The extracting program runs no constructors (it has no C library to run
// them) and builds the tables as the first step of its start-up. Every other
// program that links this file (the packer, ruvedi-host, the tests, the
// fuzzers) has them built before main, by a constructor that runs ahead of
// C++ initialisers, so that no caller can meet empty tables.
#include "archive/crc32.h"

#include <cstring>

#include "archive/crc32_machine.h"

namespace ruvedi {

uint32_t crc_register;

namespace {

uint32_t crc_table[8][256];

uint32_t crc32_bytes(uint32_t crc, const uint8_t* bytes, size_t count) {
  for (; count > 0; --count) crc = (crc >> 8) ^ crc_table[0][(crc ^ *bytes++) & 0xFF];
  return crc;
}

#if RUVEDI_MACHINE_CRC
bool machine_crc_available;
#endif

}  // namespace

void crc_make_table() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int step = 0; step < 8; ++step) value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    crc_table[0][i] = value;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (int k = 1; k < 8; ++k) crc_table[k][i] = (crc_table[k - 1][i] >> 8) ^ crc_table[0][crc_table[k - 1][i] & 0xFF];
  }
#if RUVEDI_MACHINE_CRC
  machine_crc_available = machine_crc::available();
#endif
}

uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count) {
#if RUVEDI_MACHINE_CRC
  if (machine_crc_available && count >= machine_crc::kShortest) {
    size_t whole = count - count % machine_crc::kBlock;
    crc = machine_crc::update(crc, bytes, whole);
    bytes += whole;
    count -= whole;
  }
#endif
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
  return crc32_bytes(crc, bytes, count);
}

uint32_t machine_crc::table_bytes(uint32_t crc, const uint8_t* bytes, size_t count) {
  return crc32_bytes(crc, bytes, count);
}

void crc_update(const uint8_t* bytes, size_t count) { crc_register = crc32_update(crc_register, bytes, count); }

#if RUVEDI_HOSTED
namespace {
[[gnu::constructor(101)]] void make_tables_before_main() { crc_make_table(); }
}  // namespace
#endif

}  // namespace ruvedi
