// The garble key stream: byte i of a garbled entry's data (counted from the
// start of the data, stored or compressed) is XOR-ed with
//   (garble_modifier + password[i mod length]) mod 256,
// and with the modifier alone when the password is empty. Garbling and
// ungarbling are the same XOR. The one implementation, for the extracting
// program, the packer and the tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace ruvedi {

// XORs count bytes with the key stream, the first of them with the key of
// `position` (an index into the NUL-terminated password; 0 at the start of
// the data), and returns the position for the byte after them, so that data
// taken in pieces is keyed as if it were taken whole.
unsigned garble(uint8_t* bytes, size_t count, const char* password, uint8_t modifier, unsigned position);

// A whole entry's data at once.
inline void garble(std::span<uint8_t> data, const char* password, uint8_t modifier) {
  garble(data.data(), data.size(), password, modifier, 0);
}

}  // namespace ruvedi
