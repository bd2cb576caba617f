// The compressor for the VEK data format: LZ77 over the 26624-byte window
// (positions 0..26623, match lengths 3..256), blocks of at most 65535 symbols,
// each sent with its three static Huffman codes (pre-code, literal/length code,
// position code; at most 16-bit codes). Output is deterministic.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ruvedi::pack {

// level 1 compresses hardest, 2 is a balance, 3 is the fastest. The returned
// bytes are the entry data of a compressed entry (any nonzero method); their
// count is the entry's compressed size. data must hold fewer than 2^32 bytes,
// as entry sizes are 32-bit. An empty input gives no bytes.
std::vector<uint8_t> compress(std::span<const uint8_t> data, int level = 1);

// The garble XOR: byte i ^= (modifier + password[i % length]) mod 256.
// It is its own inverse. An empty password changes nothing.
void garble(std::span<uint8_t> bytes, std::string_view password, uint8_t modifier);

}  // namespace ruvedi::pack
