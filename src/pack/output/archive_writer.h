// Writing VEK archives: header blocks, entry data and the end marker, exactly as
// the reader takes them (see archive/format.h for the layout).
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruvedi::pack {

struct HeaderFields {
  uint8_t first_header_size = 30;
  uint8_t archiver_version = 6;
  uint8_t min_version = 1;
  uint8_t host_os = 0;
  uint8_t flags = 0;
  uint8_t method = 0;
  uint8_t file_type = 0;
  uint8_t garble_modifier = 0;
  uint32_t timestamp = 0;
  uint32_t compressed_size = 0;
  uint32_t original_size = 0;
  uint32_t file_crc = 0;
  uint16_t name_offset = 0;
  uint16_t file_mode = 0x20;
  std::string name;     // bytes as stored (with '/' separators under flag 0x10)
  std::string comment;  // bytes as stored
  // Bytes 28 .. first_header_size-1 of the fixed part; zero-filled when shorter.
  std::vector<uint8_t> extra_fixed;
  // Extended headers, each written as size, bytes and CRC-32.
  std::vector<std::vector<uint8_t>> extended_headers;
};

// The basic header bytes of h (fixed part, name, NUL, comment, NUL).
std::vector<uint8_t> encode_basic_header(const HeaderFields& h);
// A whole header block: id, size, basic header, CRC, extended headers, terminating 0.
std::vector<uint8_t> encode_header_block(const HeaderFields& h);

class ArchiveWriter {
 public:
  using Sink = std::function<void(std::span<const uint8_t>)>;
  explicit ArchiveWriter(Sink sink);
  // Convenience: appends to a byte vector.
  explicit ArchiveWriter(std::vector<uint8_t>& out);

  void write_main_header(const HeaderFields& h);
  void write_file_header(const HeaderFields& h);
  void write_data(std::span<const uint8_t> bytes);
  // A stored entry: sets method 0, the sizes and the CRC of data, sets flag
  // 0x01 when password is not empty, garbles the data when flag 0x01 is set
  // (see archive/garble.h), writes header and data.
  void write_stored_entry(HeaderFields h, std::span<const uint8_t> data,
                          std::string_view password = {});
  void write_end_marker();

 private:
  void emit(std::span<const uint8_t> bytes);
  Sink sink_;
};

}  // namespace ruvedi::pack
