// The entries of an archive as its bytes hold them, read without the
// program: for tests that check the program against an archive's own data
// (the conformance vectors' raw entry data, decoded by the reference decoder).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ruvedi::test {

// One entry of an archive, as far as decoding needs it.
struct ArchiveEntry {
  std::string name;  // as stored (separators and bit 7 untouched)
  uint8_t host_os = 0;
  uint8_t method = 0;
  uint8_t file_type = 0;
  uint8_t flags = 0;
  uint8_t modifier = 0;
  uint32_t original_size = 0;
  uint32_t file_crc = 0;
  std::vector<uint8_t> data;  // the compressed_size bytes after the header
};

// Reads the headers of the archive that starts at `at` (the vectors put it at
// 14000): main header, file headers with their data, end marker. The main
// header is not returned.
std::vector<ArchiveEntry> read_archive_entries(const std::vector<uint8_t>& file, size_t at);

}  // namespace ruvedi::test
