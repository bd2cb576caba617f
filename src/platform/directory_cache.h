// The listing of the folder the program looked into last, kept so that each
// name there is looked up without regard to letter case by a search in
// memory instead of a scan of the folder per name, and so that a file about
// to be made is known to be new without asking the system. The program tells
// the cache about every folder and file it makes; changes made by others
// while the program runs are not seen.
#pragma once
#include <dirent.h>

#include <cstddef>
#include <cstdint>

namespace ruvedi::platform {

// What a name stands for in its folder, as the folder's listing says: the
// listing's own type byte, so any other value (a FIFO, a socket, a device) is
// "other". kUnknown: the file system did not say; the caller asks with a stat.
// kFolderMissing (from to_host_path only): the name is missing, and so may be
// a folder on the way to it, which the program would have to make.
enum class EntryKind : uint8_t {
  kUnknown = DT_UNKNOWN,
  kOther = DT_FIFO,
  kDirectory = DT_DIR,
  kFile = DT_REG,
  kLink = DT_LNK,
  kFolderMissing = 0xFE,
  kMissing = 0xFF,
};

// Looks up the component name[0..length) in the folder directory[0..directory_length)
// (a host path; length 0 is the current folder). When the exact spelling is
// missing and spellings that differ only in letters a-z/A-Z exist, the first of
// them in byte order is written over name (same length). Returns its kind, or
// kMissing when there is none.
EntryKind find_in_directory(const char* directory, size_t directory_length, char* name, size_t length);

// The program made the file or folder at host_path (or replaced what was there).
void note_made(const char* host_path, EntryKind kind);

// Forgets the listing and the last folder resolved (for a harness that runs
// the program many times in one process, and for tests).
void forget_directories();

}  // namespace ruvedi::platform
