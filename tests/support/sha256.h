// SHA-256 of a byte string, as lowercase hexadecimal: the tests compare
// extracted files with the digests the conformance vectors list.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace ruvedi::test {

std::string sha256_hex(std::span<const uint8_t> bytes);

}  // namespace ruvedi::test
