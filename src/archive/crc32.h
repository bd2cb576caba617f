// CRC-32 (reflected, polynomial 0xEDB88320, preset all ones, stored complemented):
// the one implementation, for the extracting program, the packer and the tests.
//
// The extracting program keeps one running register for headers and entry
// data in turn: each user presets it, updates it over its span, and compares
// its complement with the stored value. Whoever holds its own value (the
// packer, on many threads) uses crc32_update on it, or crc32_of and
// crc32_extend, which take and give the stored form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace ruvedi {

inline constexpr uint32_t kCrcPreset = 0xFFFFFFFFu;

extern uint32_t crc_register;

// Builds the tables. The extracting program calls it at start-up; in every
// other program it has run before main (see crc32.cpp).
void crc_make_table();
// The register carried over count bytes: crc32_update(kCrcPreset, ...) then complemented.
uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count);
// crc_register carried over count bytes.
void crc_update(const uint8_t* bytes, size_t count);

// The CRC-32 of some bytes as an archive stores it; 0 for none.
inline uint32_t crc32_of(std::span<const uint8_t> bytes) {
  return ~crc32_update(kCrcPreset, bytes.data(), bytes.size());
}
// The CRC-32 of some bytes followed by `more`, from the CRC-32 of the first:
// crc32_extend(crc32_of(a), b) == crc32_of(a then b).
inline uint32_t crc32_extend(uint32_t crc, std::span<const uint8_t> more) {
  return ~crc32_update(~crc, more.data(), more.size());
}

}  // namespace ruvedi
