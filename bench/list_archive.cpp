// list_archive OUTPUT < NAMES
//
// Writes OUTPUT, a bare archive of empty stored entries named by the lines of
// standard input ('/' between folders), in the order given: the path
// benchmark (path_bench.sh) needs archives whose entries alternate between
// folders, an order that ruvedi-pack, which sorts what it packs, never makes.
// Append it to a stub to run it.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "archive/format.h"
#include "pack/output/archive_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: list_archive OUTPUT < NAMES\n");
    return 2;
  }
  using ruvedi::pack::HeaderFields;
  namespace format = ruvedi::format;
  constexpr uint32_t kStamp = (45u << 25) | (1u << 21) | (1u << 16);  // 2025-01-01 00:00:00
  std::vector<uint8_t> bytes;
  ruvedi::pack::ArchiveWriter writer(bytes);
  HeaderFields main;
  main.file_type = format::kTypeMainHeader;
  main.timestamp = kStamp;
  main.file_mode = 0;
  main.name = "LIST.RUN";
  writer.write_main_header(main);
  std::string name;
  while (std::getline(std::cin, name)) {
    HeaderFields entry;
    entry.file_type = format::kTypeBinary;
    entry.timestamp = kStamp;
    entry.flags = format::kFlagSlashSeparators;
    entry.name = name;
    size_t slash = name.rfind('/');
    entry.name_offset = slash == std::string::npos ? 0 : static_cast<uint16_t>(slash + 1);
    writer.write_stored_entry(entry, {});
  }
  writer.write_end_marker();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
