// Writes the seed corpus of the fuzz targets: small valid archives, each one a
// few hundred bytes to a few kilobytes, made with the packer's archive writer
// and compressor, so that the fuzzer starts from inputs that reach the deep
// parts of the reader and the decoder. The archives carry no filler: the
// harness puts the 14000 zero bytes in front of every input itself.
//
// Usage: ruvedi-fuzz-seeds OUTPUT-FOLDER [PROGRAM-FILE...]
// Each PROGRAM-FILE (a conformance vector) is copied as a seed from offset
// 14000 on, where its archive begins.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/garble.h"
#include "pack/compressor/compressor.h"
#include "pack/output/archive_writer.h"

namespace {

namespace fs = std::filesystem;
using ruvedi::pack::ArchiveWriter;
using ruvedi::pack::HeaderFields;
namespace format = ruvedi::format;

constexpr char kPassword[] = "Secret-42";  // the fuzz harness tests with this password

HeaderFields main_header(std::string comment, uint8_t flags = 0) {
  HeaderFields h;
  h.file_type = format::kTypeMainHeader;
  h.timestamp = 0x1AAA5291;
  h.file_mode = 0;
  h.flags = flags;
  h.name = "SEED.RUN";
  h.comment = std::move(comment);
  return h;
}

HeaderFields file_header(std::string name, uint8_t file_type = format::kTypeBinary) {
  HeaderFields h;
  h.file_type = file_type;
  h.timestamp = 0x1AAA5291;
  h.flags = format::kFlagSlashSeparators;
  size_t slash = name.rfind('/');
  h.name_offset = slash == std::string::npos ? 0 : static_cast<uint16_t>(slash + 1);
  h.name = std::move(name);
  return h;
}

std::vector<uint8_t> text_bytes(size_t count) {
  static const char kLine[] = "The quick brown fox jumps over the lazy dog 0123456789.\n";
  std::vector<uint8_t> bytes;
  while (bytes.size() < count) bytes.push_back(static_cast<uint8_t>(kLine[bytes.size() % (sizeof kLine - 1)]));
  return bytes;
}

std::vector<uint8_t> noise_bytes(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

// A compressed entry: method 1, the packer's own coding, garbled when a password is given.
void write_compressed_entry(ArchiveWriter& writer, HeaderFields h, const std::vector<uint8_t>& data,
                            const std::string& password = {}) {
  std::vector<uint8_t> packed = ruvedi::pack::compress(data);
  h.method = 1;
  h.compressed_size = static_cast<uint32_t>(packed.size());
  h.original_size = static_cast<uint32_t>(data.size());
  h.file_crc = ruvedi::crc32_of(data);
  if (!password.empty()) {
    h.flags |= format::kFlagGarbled;
    ruvedi::garble(packed, password.c_str(), h.garble_modifier);
  }
  writer.write_file_header(h);
  writer.write_data(packed);
}

void save(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    fprintf(stderr, "cannot write %s\n", path.c_str());
    exit(1);
  }
}

void write_seeds(const fs::path& folder) {
  {  // stored entries of every type, a path, a comment
    std::vector<uint8_t> a;
    ArchiveWriter w(a);
    w.write_main_header(main_header("Archive comment\n"));
    w.write_stored_entry(file_header("README.TXT", format::kTypeText), text_bytes(300));
    w.write_stored_entry(file_header("EMPTY.DAT"), {});
    w.write_stored_entry(file_header("SUB", format::kTypeDirectory), {});
    HeaderFields inside = file_header("SUB/INSIDE.BIN");
    inside.comment = "entry comment";
    w.write_stored_entry(inside, noise_bytes(200, 1));
    w.write_end_marker();
    save(folder / "stored", a);
  }
  {  // compressed entries: text with matches, noise, one byte, empty
    std::vector<uint8_t> a;
    ArchiveWriter w(a);
    w.write_main_header(main_header(""));
    write_compressed_entry(w, file_header("TEXT.TXT", format::kTypeText), text_bytes(2000));
    write_compressed_entry(w, file_header("NOISE.BIN"), noise_bytes(300, 2));
    write_compressed_entry(w, file_header("ONE.BIN"), {0x41});
    write_compressed_entry(w, file_header("EMPTY.BIN"), {});
    w.write_end_marker();
    save(folder / "compressed", a);
  }
  {  // a compressed entry longer than the window, so matches wrap around it
    std::vector<uint8_t> data = text_bytes(27000);
    std::vector<uint8_t> noise = noise_bytes(64, 3);
    std::copy(noise.begin(), noise.end(), data.begin() + 100);
    std::vector<uint8_t> a;
    ArchiveWriter w(a);
    w.write_main_header(main_header(""));
    write_compressed_entry(w, file_header("WRAP.TXT", format::kTypeText), data);
    w.write_end_marker();
    save(folder / "window-wrap", a);
  }
  {  // garbled stored and compressed entries, two modifiers
    std::vector<uint8_t> a;
    ArchiveWriter w(a);
    w.write_main_header(main_header(""));
    HeaderFields stored = file_header("G-STORED.TXT", format::kTypeText);
    stored.garble_modifier = 0x5A;
    w.write_stored_entry(stored, text_bytes(150), kPassword);
    HeaderFields packed = file_header("G-PACKED.BIN");
    packed.garble_modifier = 0xFF;
    write_compressed_entry(w, packed, text_bytes(800), kPassword);
    w.write_end_marker();
    save(folder / "garbled", a);
  }
  {  // entries from other hosts: bit 7 in names, comments and text
    std::vector<uint8_t> a;
    ArchiveWriter w(a);
    HeaderFields main = main_header("caf\xC3\xA9 comment\x1B[1m");
    main.host_os = format::kHostUnix;
    w.write_main_header(main);
    HeaderFields text = file_header("dir/\xE9t\xE9.txt", format::kTypeText);
    text.host_os = format::kHostUnix;
    std::vector<uint8_t> bytes = text_bytes(120);
    bytes[5] = 0xE9;
    w.write_stored_entry(text, bytes);
    HeaderFields binary = file_header("AMIGA.BIN");
    binary.host_os = format::kHostAmiga;
    write_compressed_entry(w, binary, noise_bytes(100, 4));
    w.write_end_marker();
    save(folder / "foreign", a);
  }
  {  // a secured main header, extended headers, a longer fixed part
    std::vector<uint8_t> a;
    ArchiveWriter w(a);
    HeaderFields main = main_header("", format::kFlagSecured);
    main.file_crc = 1234;
    main.extended_headers = {{1, 2, 3}};
    w.write_main_header(main);
    HeaderFields entry = file_header("EXT.BIN");
    entry.first_header_size = 34;
    entry.extra_fixed = {9, 9, 9, 9, 9, 9};
    entry.extended_headers = {{4, 5}, {6}};
    w.write_stored_entry(entry, text_bytes(40));
    w.write_end_marker();
    save(folder / "extended", a);
  }
  {  // a comment cut at 2047 characters, a path near 511, a name cut at 511
    std::string deep;
    while (deep.size() < 460) deep += "DIRECTORY" + std::to_string(deep.size() / 11) + "/";
    std::vector<uint8_t> a;
    ArchiveWriter w(a);
    w.write_main_header(main_header(std::string(2500, 'c')));
    w.write_stored_entry(file_header(deep + "FILE.TXT", format::kTypeText), text_bytes(30));
    w.write_stored_entry(file_header(std::string(600, 'N')), text_bytes(10));
    w.write_end_marker();
    save(folder / "long-names", a);
  }
  {  // the smallest archive: a main header and the end marker
    std::vector<uint8_t> a;
    ArchiveWriter w(a);
    w.write_main_header(main_header(""));
    w.write_end_marker();
    save(folder / "empty-archive", a);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: ruvedi-fuzz-seeds OUTPUT-FOLDER [PROGRAM-FILE...]\n");
    return 2;
  }
  fs::path folder = argv[1];
  fs::create_directories(folder);
  write_seeds(folder);
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in || bytes.size() <= static_cast<size_t>(format::kScanStart)) {
      fprintf(stderr, "cannot use %s as a seed\n", argv[i]);
      return 1;
    }
    bytes.erase(bytes.begin(), bytes.begin() + format::kScanStart);
    save(folder / fs::path(argv[i]).stem(), bytes);
  }
  return 0;
}
