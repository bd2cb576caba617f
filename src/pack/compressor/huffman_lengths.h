// Static Huffman codes for one block: code lengths from symbol frequencies,
// limited to a maximum length, and the canonical codes those lengths give.
//
// Canonical assignment: codes go out shortest first and, within one length, in
// increasing symbol order, each the previous code of that length plus one; a
// code of length L is sent as L bits, most significant first. The decoder
// rebuilds the same codes from the lengths alone, so only lengths are sent.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace ruvedi::pack {

// Code lengths (0 for unused symbols) for the given frequencies, none longer
// than max_length. With two or more used symbols the code is complete: the
// sum of 2^(max_length - length) over used symbols is exactly 2^max_length.
// With one used symbol its length is 1; with none, all lengths are 0 (the
// block encoder sends both of those cases in the single-symbol form).
// Deterministic: equal frequencies are ordered by symbol.
std::vector<uint8_t> huffman_code_lengths(std::span<const uint32_t> frequencies, int max_length);

// The canonical code of every symbol (undefined where the length is 0).
std::vector<uint16_t> canonical_codes(std::span<const uint8_t> lengths);

}  // namespace ruvedi::pack
