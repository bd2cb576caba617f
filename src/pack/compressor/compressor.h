// The compressor for the VEK data format: LZ77 over the 26624-byte window
// (positions 0..26623, match lengths 3..256), blocks of at most 65535 symbols,
// each sent with its three static Huffman codes (pre-code, literal/length code,
// position code; at most 16-bit codes). Output is deterministic.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace ruvedi::pack {

// level 1 compresses hardest, 2 is a balance, 3 is the fastest. The returned
// bytes are the entry data of a compressed entry (any nonzero method); their
// count is the entry's compressed size. data must hold fewer than 2^32 bytes,
// as entry sizes are 32-bit. An empty input gives no bytes.
std::vector<uint8_t> compress(std::span<const uint8_t> data, int level = 1);

// Whole blocks as a bit stream: bit_count bits, the last byte padded with
// zero bits when bit_count is not a multiple of 8.
struct BitStream {
  std::vector<uint8_t> bytes;
  uint64_t bit_count = 0;
};

// Compresses data[history ..] into whole blocks whose matches may reach back
// into data[0 .. history), the bytes that precede this part of an entry (at
// most the window's 26624 of them are ever used). Joined bit for bit after the
// blocks of the parts before it, the result continues the entry's stream, so
// an entry can be compressed in parts side by side. The same data and history
// always give the same bits.
BitStream compress_part(std::span<const uint8_t> data, size_t history, int level);

}  // namespace ruvedi::pack
