// Header fields for the packer's entries (see entry_builder.h).
#include "pack/entry_builder.h"

#include <fnmatch.h>

#include <algorithm>

#include "archive/crc32.h"
#include "archive/dos_date_time.h"
#include "archive/extension_records.h"
#include "archive/format.h"
#include "platform/local_time.h"

namespace ruvedi::pack {

// Years before 1980 or after 2107 lie outside the packed DOS date's range, so they clamp to the
// nearest end instead of wrapping.
uint32_t dos_date_time(int64_t unix_seconds) {
  // The extracting program's own local time, so that the two agree on every
  // zone and rule, whatever the C library makes of them.
  platform::LocalTime local;
  platform::unix_to_local_time(unix_seconds, &local);
  if (local.year < 1980) return kDosTimeMin;
  if (local.year > 2107) return kDosTimeMax;
  local.second = std::min(local.second, 59);  // a leap second would read as 60
  return dos_date_time_of(local);
}

// The offset where the name's last component starts, just past the last '/', or 0 without one:
// "docs/a.txt" gives 5.
uint16_t short_name_offset(std::string_view stored_name) {
  size_t slash = stored_name.rfind('/');
  return slash == std::string_view::npos ? 0 : static_cast<uint16_t>(slash + 1);
}

// Each glob is tried on the whole stored name and then on its last component, so "a.txt" matches
// "docs/a.txt" through the short name. The copies give fnmatch the null-terminated strings it
// needs.
bool matches_any_glob(std::string_view stored_name, const std::vector<std::string>& globs) {
  std::string full(stored_name);
  std::string short_name(stored_name.substr(short_name_offset(stored_name)));
  for (const std::string& glob : globs) {
    if (fnmatch(glob.c_str(), full.c_str(), 0) == 0) return true;
    if (fnmatch(glob.c_str(), short_name.c_str(), 0) == 0) return true;
  }
  return false;
}

// The low byte of the name's CRC-32, so equal stored names always get the same modifier.
uint8_t garble_modifier_for(std::string_view stored_name) {
  auto bytes = reinterpret_cast<const uint8_t*>(stored_name.data());
  return static_cast<uint8_t>(crc32_of({bytes, stored_name.size()}) & 0xFF);
}

namespace {

// What every header the packer writes has in common: a native (MS-DOS host)
// header with the standard fixed part.
HeaderFields packer_header() {
  HeaderFields h;
  h.first_header_size = format::kStandardFirstHeaderSize;
  h.archiver_version = kPackerArchiverVersion;
  h.min_version = kPackerMinVersion;
  h.host_os = format::kHostMsDos;
  h.method = format::kMethodStored;
  return h;
}

// An encoder's record as the bytes of one extended header.
template <typename Encode>
std::vector<uint8_t> record(Encode encode) {
  // The encoder writes into a buffer of kMaxRecordSize bytes and returns how many it used, which
  // the vector is cut to; it must not write more than that.
  std::vector<uint8_t> bytes(kMaxRecordSize);
  bytes.resize(encode(bytes.data()));
  return bytes;
}

}  // namespace

HeaderFields entry_header(const InputEntry& entry, bool text, bool records) {
  HeaderFields h = packer_header();
  h.flags = format::kFlagSlashSeparators;
  h.timestamp = dos_date_time(entry.mtime);
  h.name = entry.stored_name;
  h.name_offset = short_name_offset(entry.stored_name);
  if (entry.is_folder) {
    h.file_type = format::kTypeDirectory;
    h.file_mode = format::kAttrDirectory;
  } else {
    // A link is marked binary even when text is asked for.
    h.file_type = text && !entry.is_link ? format::kTypeText : format::kTypeBinary;
    h.file_mode = format::kAttrArchive | (entry.read_only ? format::kAttrReadOnly : 0);
  }
  // Without records the header keeps only its fixed fields: no attributes record and no link
  // record.
  if (!records) return h;
  h.extended_headers.push_back(record([&](uint8_t* out) {
    return encode_attributes_record(out, entry.mode, entry.mtime, entry.mtime_nanoseconds);
  }));
  if (entry.is_link) h.extended_headers.push_back(record(encode_link_record));
  return h;
}

// Changes a header already built for the entry: the name becomes part k's, the short-name offset
// is recomputed for that new name, and a part record adds this part's offset and the whole entry's
// size.
void make_part_header(HeaderFields& h, const InputEntry& entry, uint64_t k, uint64_t offset) {
  h.name = part_name(entry.stored_name, k);
  h.name_offset = short_name_offset(h.name);
  h.extended_headers.push_back(
      record([&](uint8_t* out) { return encode_part_record(out, offset, entry.size); }));
}

HeaderFields main_header_fields(std::string_view archive_name, uint32_t timestamp,
                                std::string_view comment) {
  HeaderFields h = packer_header();
  h.file_type = format::kTypeMainHeader;
  h.timestamp = timestamp;
  h.file_mode = 0;
  h.name = archive_name;
  h.comment = comment;
  return h;
}

void add_command_record(HeaderFields& main_header, const std::string& command, bool temporary_folder) {
  // The only flag this record can carry here is the temporary-folder one; otherwise the flags are
  // 0.
  const uint8_t flags = temporary_folder ? kCommandFlagTemporaryFolder : 0;
  main_header.extended_headers.push_back(record([&](uint8_t* out) {
    return encode_command_record(out, flags, command.data(), static_cast<uint32_t>(command.size()));
  }));
}

}  // namespace ruvedi::pack
