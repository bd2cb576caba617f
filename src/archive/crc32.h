// CRC-32 (reflected, polynomial 0xEDB88320, preset all ones, stored complemented).
// One running register serves headers and entry data in turn: each user presets
// it, updates it over its span, and compares its complement with the stored value.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvedi {

inline constexpr uint32_t kCrcPreset = 0xFFFFFFFFu;

extern uint32_t crc_register;

void crc_make_table();
// The register carried over count bytes: crc32_update(kCrcPreset, ...) then complemented.
uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count);
// crc_register carried over count bytes.
void crc_update(const uint8_t* bytes, size_t count);

}  // namespace ruvedi
