// The listings of the folders the program has looked into, kept so that each
// name is looked up without regard to letter case by one search in memory
// instead of a scan of the folder per name, and so that a file about to be
// made is known to be new without asking the system. The program tells the
// cache about every folder and file it makes; changes made by others while
// the program runs are not seen.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvedi::platform {

// What a name stands for in its folder, as the folder's listing says.
// kUnknown: the file system did not say; the caller asks with a stat.
enum class EntryKind : uint8_t { kMissing, kFile, kDirectory, kLink, kOther, kUnknown };

// Looks up the component name[0..length) in the folder directory[0..directory_length)
// (a host path; length 0 is the current folder). When the exact spelling is
// missing and spellings that differ only in letters a-z/A-Z exist, the first of
// them in byte order is written over name (same length). Returns its kind, or
// kMissing when there is none.
EntryKind find_in_directory(const char* directory, size_t directory_length, char* name, size_t length);

// The program made name (a file, a folder or a replacement of either) in the
// folder; a folder it made is known to be empty.
void note_made(const char* directory, size_t directory_length, const char* name, size_t length,
               EntryKind kind);

// Forgets every listing (for a harness that runs the program many times in one process).
void forget_directories();

}  // namespace ruvedi::platform
