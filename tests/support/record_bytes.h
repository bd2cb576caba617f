// RUVEDI's extension records as the packer writes them (archive/
// extension_records.h), as byte strings for a test's extended headers, and
// entries that carry them.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/extension_records.h"
#include "archive/format.h"
#include "support/extract_fixture.h"

namespace ruvedi::test {

// The bytes encode writes into a buffer of the largest record's size, which
// it starts filled with 0xEE so that a byte it forgets to write shows.
template <typename Encode>
std::vector<uint8_t> encoded(Encode encode) {
  std::vector<uint8_t> out(kMaxRecordSize, 0xEE);
  out.resize(encode(out.data()));
  return out;
}
inline std::vector<uint8_t> attributes_record(unsigned mode, int64_t seconds, uint32_t nanoseconds = 0) {
  return encoded([&](uint8_t* out) { return encode_attributes_record(out, mode, seconds, nanoseconds); });
}
inline std::vector<uint8_t> link_record() { return encoded(encode_link_record); }
inline std::vector<uint8_t> part_record(uint64_t offset, uint64_t whole) {
  return encoded([&](uint8_t* out) { return encode_part_record(out, offset, whole); });
}
inline std::vector<uint8_t> command_record(uint8_t flags, const std::string& command) {
  return encoded([&](uint8_t* out) {
    return encode_command_record(out, flags, command.data(), static_cast<uint32_t>(command.size()));
  });
}

// An entry with the given records (extended headers, in this order).
inline FixtureEntry with_records(FixtureEntry entry, std::vector<std::vector<uint8_t>> records) {
  entry.header.extended_headers = std::move(records);
  return entry;
}
inline FixtureEntry folder_entry(const std::string& name, std::vector<std::vector<uint8_t>> records = {}) {
  FixtureEntry entry = stored(name, "");
  entry.header.file_type = format::kTypeDirectory;
  entry.header.file_mode = format::kAttrDirectory;
  entry.header.extended_headers = std::move(records);
  return entry;
}

}  // namespace ruvedi::test
