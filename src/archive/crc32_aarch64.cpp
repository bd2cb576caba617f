// CRC-32 on 64-bit ARM processors with the CRC32 instructions (optional in
// ARMv8.0, present from ARMv8.1; the kernel tells through HWCAP_CRC32 in the
// auxiliary vector): crc32x carries the register over 8 bytes at once, with
// this format's polynomial (0x04C11DB7, reflected: 0xEDB88320) and no
// complement of its own, so it continues the tables' register exactly.
#include "archive/crc32_machine.h"

#if defined(__aarch64__)
#include <cstring>

#include "platform/system_calls.h"

namespace ruvedi::machine_crc {

const size_t kBlock = 8;
const size_t kShortest = 8;

bool available() {
  constexpr uint64_t kCrc32Instructions = 1 << 7;  // HWCAP_CRC32
  return (sys::hardware_capabilities() & kCrc32Instructions) != 0;
}

// Little-endian loads: the first byte is the lowest, as the reflected
// register wants.
__attribute__((target("+crc"))) uint32_t update(uint32_t crc, const uint8_t* bytes, size_t count) {
  for (const uint8_t* end = bytes + count; bytes != end; bytes += 8) {
    uint64_t word;
    memcpy(&word, bytes, 8);
    crc = __builtin_aarch64_crc32x(crc, word);
  }
  return crc;
}

}  // namespace ruvedi::machine_crc

#endif
