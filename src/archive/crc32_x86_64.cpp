// CRC-32 on x86-64 processors with a carry-less multiply (PCLMULQDQ, asked
// of CPUID): the bytes fold down to one 16-byte block, which the tables
// finish (see crc32_machine.h).
//
// The register is a remainder modulo the CRC polynomial P (bit-reflected: bit
// 0 of a byte is the highest power). XOR-ing it into the first 16 bytes turns
// the job into the raw remainder (register 0, no final complement) of a
// message; any 16-byte block A followed by 16 more bytes B has the same
// remainder as the single block
//   A.low * (x^192 mod P) + A.high * (x^128 mod P) + B
// (each constant times a 64-bit half is at most 96 bits: they fit the block),
// so the message folds down to one block, whose remainder the table finishes.
// In the bit-reflected order the constants, shifted one place for the
// instruction's reflected product, are 0x1751997D0 and 0xCCAA009E. Folding
// over 64 bytes instead (A ahead of B by four blocks) takes x^576 and x^512:
// 0x154442BD4 and 0x1C6E41596.
#include "archive/crc32_machine.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <wmmintrin.h>

namespace ruvedi::machine_crc {

namespace {

// A block carried ahead over the distance the constants stand for, added to next.
__attribute__((target("pclmul,sse2"), always_inline)) inline __m128i fold(__m128i block, __m128i constants,
                                                                          __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00), _mm_clmulepi64_si128(block, constants, 0x11)),
      next);
}

inline __m128i load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

}  // namespace

const size_t kBlock = 64;
const size_t kShortest = 128;

bool available() {
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_PCLMUL);
}

// Four blocks are folded side by side, 64 bytes apart, so the
// multiplications overlap; then they fold into one.
__attribute__((target("pclmul,sse2"))) uint32_t update(uint32_t crc, const uint8_t* bytes, size_t count) {
  // Four named blocks, so that all of it stays in registers.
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
  uint8_t last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), block);
  return table_bytes(0, last, 16);
}

}  // namespace ruvedi::machine_crc

#endif
