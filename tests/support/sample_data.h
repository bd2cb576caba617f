// Deterministic test data: the same size and seed always give the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvedi::test {

// Bytes with no structure a compressor can use.
std::vector<uint8_t> random_bytes(size_t size, uint32_t seed);
// Prose-like text: words of a small vocabulary with spaces, punctuation and
// line breaks, so matches of every length and distance occur.
std::vector<uint8_t> text_bytes(size_t size, uint32_t seed = 7);

}  // namespace ruvedi::test
