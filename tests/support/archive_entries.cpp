// Walks an archive's header blocks (see archive/format.h for their layout):
//   id 0xEA60, basic header size n (0 ends the archive), n bytes, CRC-32,
//   extended headers (2-byte size, bytes, CRC-32) up to a size of 0,
//   then, after a file header, compressed_size bytes of data.
#include "support/archive_entries.h"

#include <gtest/gtest.h>

namespace ruvedi::test {

namespace {

// Builds the value from the highest byte down, shifting each earlier byte in below it: width 2
// over bytes 60 EA gives 0xEA60. bytes.at throws rather than reading past the end.
uint32_t little_endian(const std::vector<uint8_t>& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes.at(at + static_cast<size_t>(i));
  return value;
}

}  // namespace

// The first block read is taken as the main header and gets no data; each later block gets its
// compressed_size data bytes, until a block whose size is 0.
ArchiveContents read_archive(const std::vector<uint8_t>& file, size_t at) {
  ArchiveContents contents;
  bool main_header = true;
  while (true) {
    // EXPECT rather than ASSERT: a wrong id is reported, but the walk goes on with the size read
    // after it.
    EXPECT_EQ(little_endian(file, at, 2), 0xEA60u);
    const uint32_t size = little_endian(file, at + 2, 2);
    if (size == 0) break;
    const size_t basic = at + 4;
    ArchiveEntry entry;
    // The first byte of the basic header gives the length of its fixed part, so the name starts
    // right after it.
    const uint8_t first_size = file.at(basic);
    entry.host_os = file.at(basic + 3);
    entry.flags = file.at(basic + 4);
    entry.method = file.at(basic + 5);
    entry.file_type = file.at(basic + 6);
    entry.modifier = file.at(basic + 7);
    entry.timestamp = little_endian(file, basic + 8, 4);
    const uint32_t compressed_size = little_endian(file, basic + 12, 4);
    entry.original_size = little_endian(file, basic + 16, 4);
    entry.file_crc = little_endian(file, basic + 20, 4);
    entry.file_mode = static_cast<uint16_t>(little_endian(file, basic + 26, 2));
    // The name is read up to the first NUL after it, since the basic header holds name NUL comment
    // NUL.
    entry.name = reinterpret_cast<const char*>(file.data() + basic + first_size);
    // Steps over id and size (4), the n basic bytes and their 4-byte CRC: size 40 at offset 0 puts
    // the first extended header's size at 48.
    at = basic + size + 4;
    // Each extended header is its 2-byte size, that many bytes and a 4-byte CRC; a size of 0 ends
    // the list.
    for (uint32_t ext = little_endian(file, at, 2); ext != 0; ext = little_endian(file, at, 2)) {
      ExtendedHeader extended;
      extended.bytes.assign(file.begin() + static_cast<long>(at + 2), file.begin() + static_cast<long>(at + 2 + ext));
      extended.crc = little_endian(file, at + 2 + ext, 4);
      entry.extended_headers.push_back(std::move(extended));
      at += 2 + ext + 4;
    }
    // Steps over the 2-byte zero that ends the extended headers.
    at += 2;
    if (main_header) {
      main_header = false;
      contents.main_header = std::move(entry);
      continue;
    }
    entry.data.assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + compressed_size));
    at += compressed_size;
    contents.entries.push_back(std::move(entry));
  }
  return contents;
}

std::vector<ArchiveEntry> read_archive_entries(const std::vector<uint8_t>& file, size_t at) {
  return read_archive(file, at).entries;
}

}  // namespace ruvedi::test
