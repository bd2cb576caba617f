// The header fields of the entries the packer writes, as an MS-DOS archiver
// would have written them, so that the extractor applies their date-times and
// attributes:
//   host_os 0; flags 0x10 ('/' separators) for file and folder entries, plus
//   0x01 for garbled files; first_header_size 30; name_offset at the short name;
//   file_mode 0x20 (archive) | 0x01 when the owner may not write, 0x10 for folders;
//   file_type 0 binary, 1 text, 3 folder; the main header type 2, method 0;
//   timestamp the local DOS date-time (archive/dos_date_time.h).
// Unless --dos is given, the extension records follow (archive/extension_records.h):
//   an A record on every file, link and folder entry, an L record on a link
//   (always of type binary), an S record on each part of a large file, and the
//   X record of --run on the main header.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/dos_date_time.h"
#include "pack/input/input_tree.h"
#include "pack/output/archive_writer.h"

namespace ruvedi::pack {

inline constexpr uint8_t kPackerArchiverVersion = 11;
inline constexpr uint8_t kPackerMinVersion = 1;

// 1980-01-01 00:00:00 and 2107-12-31 23:59:58, the range a DOS date-time holds.
inline constexpr uint32_t kDosTimeMin = dos_date_time_of({1980, 1, 1, 0, 0, 0});
inline constexpr uint32_t kDosTimeMax = dos_date_time_of({2107, 12, 31, 23, 59, 58});

// The local date-time of a moment, in 2-second steps (odd seconds round down),
// clamped to kDosTimeMin..kDosTimeMax.
uint32_t dos_date_time(int64_t unix_seconds);

// Where the short name begins: after the last '/', 0 without one.
uint16_t short_name_offset(std::string_view stored_name);

// fnmatch of each glob against the stored name and against its short name.
bool matches_any_glob(std::string_view stored_name, const std::vector<std::string>& globs);

// The garble modifier of an entry: the low byte of the CRC-32 of its stored
// name. Derived from the name, not drawn at random, so that packing the same
// inputs again gives the same bytes, and different from entry to entry.
uint8_t garble_modifier_for(std::string_view stored_name);

// The fields of an entry's header except method, sizes, CRC and garbling;
// with records, its A record and for a link its L record.
HeaderFields entry_header(const InputEntry& entry, bool text, bool records);

// Part k (1 is the first) of a large file: its name and its S record.
void make_part_header(HeaderFields& h, const InputEntry& entry, uint64_t k, uint64_t offset);

// The main header: type 2, method 0, the archive's file name and comment.
HeaderFields main_header_fields(std::string_view archive_name, uint32_t timestamp,
                                std::string_view comment);
// The X record of --run, added to the main header.
void add_command_record(HeaderFields& main_header, const std::string& command, bool temporary_folder);

}  // namespace ruvedi::pack
