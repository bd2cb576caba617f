// Reading a whole file into memory: the packer compresses each entry in one
// piece, and the comment and a replacement stub are small.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ruvedi::pack {

// The bytes of path. Throws PackError ("cannot read PATH: reason") when it
// cannot be opened or read, and when it holds more than limit bytes (then
// with too_large_message).
std::vector<uint8_t> read_file_bytes(const std::string& path, uint64_t limit,
                                     const std::string& too_large_message);

}  // namespace ruvedi::pack
