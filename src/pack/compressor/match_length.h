// The length of the common prefix of two places in the input: the inner
// loop of both match finders.
#pragma once
#include <cstdint>
#include <cstring>

namespace ruvedi::pack {

// The length of the common prefix of a and b, at most limit; the first
// `known` bytes are taken as equal without a look. Sixteen bytes a step, as
// long runs and repeats compare up to 256 bytes at nearly every position.
inline uint32_t common_length(const uint8_t* a, const uint8_t* b, uint32_t known, uint32_t limit) {
  uint32_t length = known;
  while (length + 16 <= limit) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a + length, 8);
    std::memcpy(&b0, b + length, 8);
    std::memcpy(&a1, a + length + 8, 8);
    std::memcpy(&b1, b + length + 8, 8);
    const uint64_t first = a0 ^ b0, second = a1 ^ b1;
    if ((first | second) != 0) {
      // Little-endian loads: the lowest differing bit lies in the first
      // differing byte.
      return length + static_cast<uint32_t>(first != 0 ? __builtin_ctzll(first) / 8
                                                       : 8 + __builtin_ctzll(second) / 8);
    }
    length += 16;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

}  // namespace ruvedi::pack
