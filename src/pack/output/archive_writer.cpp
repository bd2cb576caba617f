// Writing VEK header blocks, entry data and the end marker.
//
// A header block is laid out as the reader takes it (little-endian):
//   id 0x60 0xEA | size n (2) | basic header (n) | CRC-32 of the n bytes (4)
//   | { size m (2), m bytes, CRC-32 of the m bytes (4) }* | 0 (2)
// The basic header is the 28 fixed bytes, the further fixed bytes up to
// first_header_size, then name NUL comment NUL. The end marker is 60 EA 00 00.
//
// The CRCs are computed on values of the writer's own (crc32_of), never in
// the extracting program's shared register, so that the packer and test
// fixtures never disturb, or depend on, the state of the program they are
// checking. (Damaged blocks for tests are made from good ones by the test
// support's damaged_blocks.h.)
#include "pack/output/archive_writer.h"

#include <utility>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/garble.h"

namespace ruvedi::pack {

namespace {

void put_u16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t value) {
  put_u16(out, static_cast<uint16_t>(value));
  put_u16(out, static_cast<uint16_t>(value >> 16));
}

void put_text(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint8_t> encode_basic_header(const HeaderFields& h) {
  std::vector<uint8_t> out;
  out.push_back(h.first_header_size);
  out.push_back(h.archiver_version);
  out.push_back(h.min_version);
  out.push_back(h.host_os);
  out.push_back(h.flags);
  out.push_back(h.method);
  out.push_back(h.file_type);
  out.push_back(h.garble_modifier);
  put_u32(out, h.timestamp);
  put_u32(out, h.compressed_size);
  put_u32(out, h.original_size);
  put_u32(out, h.file_crc);
  put_u16(out, h.name_offset);
  put_u16(out, h.file_mode);
  // The fixed part always holds the 28 fields; a first_header_size below 28
  // then points the reader into them, which is what a test of it wants.
  size_t extra = h.first_header_size > format::kFixedFieldsSize
                     ? h.first_header_size - format::kFixedFieldsSize
                     : 0u;
  for (size_t i = 0; i < extra; ++i) out.push_back(i < h.extra_fixed.size() ? h.extra_fixed[i] : 0);
  put_text(out, h.name);
  out.push_back(0);
  put_text(out, h.comment);
  out.push_back(0);
  return out;
}

std::vector<uint8_t> encode_header_block(const HeaderFields& h) {
  std::vector<uint8_t> basic = encode_basic_header(h);
  std::vector<uint8_t> block;
  put_u16(block, format::kHeaderId);
  put_u16(block, static_cast<uint16_t>(basic.size()));
  block.insert(block.end(), basic.begin(), basic.end());
  put_u32(block, crc32_of(basic));
  for (const auto& extended : h.extended_headers) {
    put_u16(block, static_cast<uint16_t>(extended.size()));
    block.insert(block.end(), extended.begin(), extended.end());
    put_u32(block, crc32_of(extended));
  }
  put_u16(block, 0);
  return block;
}

ArchiveWriter::ArchiveWriter(Sink sink) : sink_(std::move(sink)) {}

ArchiveWriter::ArchiveWriter(std::vector<uint8_t>& out)
    : sink_([&out](std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }) {}

void ArchiveWriter::emit(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  sink_(bytes);
}

void ArchiveWriter::write_main_header(const HeaderFields& h) { emit(encode_header_block(h)); }

void ArchiveWriter::write_file_header(const HeaderFields& h) { emit(encode_header_block(h)); }

void ArchiveWriter::write_data(std::span<const uint8_t> bytes) { emit(bytes); }

void ArchiveWriter::write_stored_entry(HeaderFields h, std::span<const uint8_t> data,
                                       std::string_view password) {
  h.method = format::kMethodStored;
  h.compressed_size = static_cast<uint32_t>(data.size());
  h.original_size = static_cast<uint32_t>(data.size());
  h.file_crc = crc32_of(data);
  std::vector<uint8_t> stored(data.begin(), data.end());
  if (!password.empty()) h.flags |= format::kFlagGarbled;
  // An entry marked garbled is keyed as the reader keys it, with the
  // modifier alone when the password is empty.
  if (h.flags & format::kFlagGarbled) garble(stored, std::string(password).c_str(), h.garble_modifier);
  write_file_header(h);
  write_data(stored);
}

void ArchiveWriter::write_end_marker() {
  const uint8_t marker[4] = {0x60, 0xEA, 0x00, 0x00};
  emit(marker);
}

}  // namespace ruvedi::pack
