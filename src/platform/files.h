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
  int64_t modification_time;  // a regular file's, in seconds since the epoch; 0 for anything else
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

}  // namespace ruvedi::platform
