// File services on DOS paths: every path given here is in DOS spelling and is
// mapped to the host path (see dos_path.h) before use.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/directory_cache.h"

namespace ruvedi::platform {

// What stands at a path, looked at without following a link there.
struct PathStatus {
  // kMissing (in a folder that exists), kFolderMissing (a folder on the way
  // may have to be made), kFile, kDirectory, kLink or kOther.
  EntryKind kind;
  uint32_t date_time;    // a regular file's DOS date-time; 0 for anything else
  unsigned permissions;  // a regular file's permission bits (0777); 0 for anything else
};
// A DOS path maps to a host path of the same length or shorter; the margin
// covers every path the program can form.
inline constexpr size_t kHostPathCapacity = 1024;
// Costs no system call when the folder listing says nothing is there, one
// lstat otherwise.
PathStatus query_path(const char* dos_path);

// A folder on the way to a file: links made by the user are followed.
enum class FolderCheck { kMissing, kFolder, kNotFolder };
FolderCheck check_folder(const char* dos_path);
bool make_directory(const char* dos_path);

// Conversions between DOS date-times (local time) and seconds since the epoch.
// Fields out of range (month 0 or 13, day 0 or 31 in April, hour 24...) carry
// over as on a calendar, so every date-time, 0 included, is a defined moment.
int64_t dos_date_time_to_unix(uint32_t dos_date_time);
// 0 for a time outside 1980..2107.
uint32_t unix_to_dos_date_time(int64_t seconds);

}  // namespace ruvedi::platform
