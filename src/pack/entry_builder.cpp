// Header fields for the packer's entries (see entry_builder.h).
#include "pack/entry_builder.h"

#include <fnmatch.h>

#include <algorithm>
#include <ctime>

#include "archive/crc32.h"
#include "archive/format.h"

namespace ruvedi::pack {

uint32_t dos_date_time(int64_t unix_seconds) {
  time_t moment = static_cast<time_t>(unix_seconds);
  struct tm local;
  if (localtime_r(&moment, &local) == nullptr) return unix_seconds < 0 ? kDosTimeMin : kDosTimeMax;
  int year = local.tm_year + 1900;
  if (year < 1980) return kDosTimeMin;
  if (year > 2107) return kDosTimeMax;
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(local.tm_mon + 1) << 21) |
         (static_cast<uint32_t>(local.tm_mday) << 16) | (static_cast<uint32_t>(local.tm_hour) << 11) |
         (static_cast<uint32_t>(local.tm_min) << 5) |
         // A leap second (60) would read as 30, past the field's 0..29.
         static_cast<uint32_t>(std::min(local.tm_sec, 59) / 2);
}

uint16_t short_name_offset(std::string_view stored_name) {
  size_t slash = stored_name.rfind('/');
  return slash == std::string_view::npos ? 0 : static_cast<uint16_t>(slash + 1);
}

bool matches_any_glob(std::string_view stored_name, const std::vector<std::string>& globs) {
  std::string full(stored_name);
  std::string short_name(stored_name.substr(short_name_offset(stored_name)));
  for (const std::string& glob : globs) {
    if (fnmatch(glob.c_str(), full.c_str(), 0) == 0) return true;
    if (fnmatch(glob.c_str(), short_name.c_str(), 0) == 0) return true;
  }
  return false;
}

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

}  // namespace

HeaderFields entry_header(const InputEntry& entry, bool text) {
  HeaderFields h = packer_header();
  h.flags = format::kFlagSlashSeparators;
  h.timestamp = dos_date_time(entry.mtime);
  h.name = entry.stored_name;
  h.name_offset = short_name_offset(entry.stored_name);
  if (entry.is_folder) {
    h.file_type = format::kTypeDirectory;
    h.file_mode = format::kAttrDirectory;
  } else {
    h.file_type = text ? format::kTypeText : format::kTypeBinary;
    h.file_mode = format::kAttrArchive | (entry.read_only ? format::kAttrReadOnly : 0);
  }
  return h;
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

}  // namespace ruvedi::pack
