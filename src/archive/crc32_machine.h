// The processor's own help with CRC-32, where a machine has a file for it:
// crc32_x86_64.cpp folds with the carry-less multiply (PCLMULQDQ),
// crc32_aarch64.cpp uses the ARMv8 CRC32 instructions. Each file builds on
// its own machine only; elsewhere crc32.cpp's tables do all the work.
// Whether the processor has the instructions is asked once, when the tables
// are built.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__aarch64__)
#define RUVEDI_MACHINE_CRC 1
#else
#define RUVEDI_MACHINE_CRC 0
#endif

namespace ruvedi::machine_crc {

// Whether this processor has the instructions.
bool available();
// Runs where available() is true: carries the register over count bytes, a
// whole number of kBlock-byte blocks and at least kShortest bytes.
uint32_t update(uint32_t crc, const uint8_t* bytes, size_t count);
extern const size_t kBlock;
// Fewer bytes than this go to the tables.
extern const size_t kShortest;

// The tables' byte step (crc32.cpp), for a machine path that finishes with it.
uint32_t table_bytes(uint32_t crc, const uint8_t* bytes, size_t count);

}  // namespace ruvedi::machine_crc
