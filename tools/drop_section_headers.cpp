// drop_section_headers FILE: cuts a stripped static ELF64 executable after the
// last byte that a program header loads, and clears the section-header fields
// of its ELF header. The kernel (and qemu) run a program from its program
// headers alone; the section headers and their name table are some 400 bytes
// at the end of the file that only tools read, and every byte of the stub is
// in every self-extracting file. A file without section headers is left as
// it is, so the step may run twice.
//
// ELF64 header (little-endian): e_phoff at 32 (8 bytes), e_shoff at 40 (8),
// e_phentsize at 54 (2), e_phnum at 56 (2), e_shentsize at 58 (2), e_shnum
// at 60 (2), e_shstrndx at 62 (2). Program header: p_offset at 8 (8),
// p_filesz at 32 (8).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

uint64_t read_le(const std::vector<uint8_t>& file, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | file.at(at + i);
  return value;
}

void clear(std::vector<uint8_t>& file, size_t at, size_t width) { std::memset(file.data() + at, 0, width); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: drop_section_headers FILE\n");
    return 2;
  }
  std::vector<uint8_t> file;
  {
    std::ifstream in(argv[1], std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const uint8_t kIdent[] = {0x7F, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* little-endian */};
  if (file.size() < 64 || std::memcmp(file.data(), kIdent, sizeof kIdent) != 0) {
    std::fprintf(stderr, "drop_section_headers: %s is no little-endian ELF64 file\n", argv[1]);
    return 1;
  }
  if (read_le(file, 40, 8) == 0) return 0;  // none left to drop
  uint64_t program_headers = read_le(file, 32, 8);
  uint64_t entry_size = read_le(file, 54, 2);
  uint64_t count = read_le(file, 56, 2);
  uint64_t end = program_headers + entry_size * count;
  for (uint64_t i = 0; i < count; ++i) {
    size_t at = program_headers + entry_size * i;
    end = std::max(end, read_le(file, at + 8, 8) + read_le(file, at + 32, 8));
  }
  if (end > file.size()) {
    std::fprintf(stderr, "drop_section_headers: %s ends inside a segment\n", argv[1]);
    return 1;
  }
  file.resize(end);
  clear(file, 40, 8);  // e_shoff
  clear(file, 58, 6);  // e_shentsize, e_shnum, e_shstrndx
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out ? 0 : 1;
}
