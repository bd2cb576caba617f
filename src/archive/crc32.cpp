// CRC-32 with slicing-by-8 tables built at start-up (8 KiB of values would
// not fit in the program file), and a carry-less multiply path for processors
// that have one (PCLMULQDQ, checked once at start-up).
//
// table[0][i] is eight reflected shift steps of i (polynomial 0xEDB88320):
// one lookup replaces eight bit steps. table[k][i] is table[0][i] carried
// through k more zero bytes, so eight bytes are folded in at once: the low
// four XOR-ed with the register and the high four, each through its own table.
//
// Carry-less multiply path: the register is a remainder modulo the CRC
// polynomial P (bit-reflected: bit 0 of a byte is the highest power). XOR-ing
// it into the first 16 bytes turns the job into the raw remainder (register
// 0, no final complement) of a message; any 16-byte block A followed by 16
// more bytes B has the same remainder as the single block
//   A.low * (x^192 mod P) + A.high * (x^128 mod P) + B
// (each constant times a 64-bit half is at most 96 bits: they fit the block),
// so the message folds down to one block, whose remainder the table finishes.
// In the bit-reflected order the constants, shifted one place for the
// instruction's reflected product, are 0x1751997D0 and 0xCCAA009E. Folding
// over 64 bytes instead (A ahead of B by four blocks) takes x^576 and x^512:
// 0x154442BD4 and 0x1C6E41596.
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

#if defined(__x86_64__)
#include <cpuid.h>
#include <wmmintrin.h>
#endif

namespace ruvedi {

uint32_t crc_register;

namespace {

uint32_t crc_table[8][256];

uint32_t crc32_bytes(uint32_t crc, const uint8_t* bytes, size_t count) {
  for (; count > 0; --count) crc = (crc >> 8) ^ crc_table[0][(crc ^ *bytes++) & 0xFF];
  return crc;
}

#if defined(__x86_64__)
bool has_carry_less_multiply;

// Needs count >= 64; leaves fewer than 64 bytes for the caller. Four blocks
// are folded side by side, 64 bytes apart, so the multiplications overlap;
// then they fold into one.
// A block carried ahead over the distance the constants stand for, added to next.
__attribute__((target("pclmul,sse2"), always_inline)) inline __m128i fold(__m128i block, __m128i constants,
                                                                          __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00), _mm_clmulepi64_si128(block, constants, 0x11)),
      next);
}

inline __m128i load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

__attribute__((target("pclmul,sse2"))) uint32_t crc32_fold(uint32_t crc, const uint8_t*& bytes_ref, size_t& count_ref) {
  // Locals and four named blocks, so that all of it stays in registers.
  const uint8_t* bytes = bytes_ref;
  size_t count = count_ref;
  const __m128i by_four = _mm_set_epi64x(0x1C6E41596, 0x154442BD4);
  const __m128i by_one = _mm_set_epi64x(0xCCAA009E, 0x1751997D0);
  __m128i block0 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i block1 = load(bytes + 16);
  __m128i block2 = load(bytes + 32);
  __m128i block3 = load(bytes + 48);
  for (bytes += 64, count -= 64; count >= 64; count -= 64, bytes += 64) {
    block0 = fold(block0, by_four, load(bytes));
    block1 = fold(block1, by_four, load(bytes + 16));
    block2 = fold(block2, by_four, load(bytes + 32));
    block3 = fold(block3, by_four, load(bytes + 48));
  }
  __m128i block = fold(fold(fold(block0, by_one, block1), by_one, block2), by_one, block3);
  bytes_ref = bytes;
  count_ref = count;
  uint8_t last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), block);
  return crc32_bytes(0, last, 16);
}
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
#if defined(__x86_64__)
  unsigned eax, ebx, ecx, edx;
  has_carry_less_multiply = __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_PCLMUL);
#endif
}

uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count) {
#if defined(__x86_64__)
  if (has_carry_less_multiply && count >= 128) crc = crc32_fold(crc, bytes, count);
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

void crc_update(const uint8_t* bytes, size_t count) { crc_register = crc32_update(crc_register, bytes, count); }

#if RUVEDI_HOSTED
namespace {
[[gnu::constructor(101)]] void make_tables_before_main() { crc_make_table(); }
}  // namespace
#endif

}  // namespace ruvedi
