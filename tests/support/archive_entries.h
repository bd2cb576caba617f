// The entries of an archive as its bytes hold them, read without the
// program: for tests that check the program against an archive's own data
// (the conformance vectors' raw entry data, decoded by the reference decoder)
// and the packer's output against the format (its extended headers, which
// the program's own reader steps over).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ruvedi::test {

// One extended header: its m bytes and the CRC-32 stored after them.
struct ExtendedHeader {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
};

// One header of an archive (the main header or an entry), as far as decoding
// and checking the packer need it.
struct ArchiveEntry {
  std::string name;  // as stored (separators and bit 7 untouched)
  uint8_t host_os = 0;
  uint8_t method = 0;
  uint8_t file_type = 0;
  uint8_t flags = 0;
  uint8_t modifier = 0;
  uint32_t timestamp = 0;  // the DOS date-time
  uint32_t original_size = 0;
  uint32_t file_crc = 0;
  uint16_t file_mode = 0;  // the DOS attributes
  std::vector<ExtendedHeader> extended_headers;
  std::vector<uint8_t> data;  // the compressed_size bytes after the header
};

struct ArchiveContents {
  ArchiveEntry main_header;  // without data
  std::vector<ArchiveEntry> entries;
};

// Reads the headers of the archive that starts at `at` (the vectors put it at
// 14000): main header, file headers with their data, end marker.
ArchiveContents read_archive(const std::vector<uint8_t>& file, size_t at);
// The same, without the main header.
std::vector<ArchiveEntry> read_archive_entries(const std::vector<uint8_t>& file, size_t at);

}  // namespace ruvedi::test
