// File services on DOS paths: every path given here is in DOS spelling and is
// walked folder by folder (folder_walk.h) before use.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvedi::platform {

// What stands at a path: the file type byte of a folder listing (DT_DIR,
// DT_REG, DT_LNK: the file type bits of a mode, shifted), any other value
// being "other" (a FIFO, a socket, a device: kOther, DT_FIFO, stands for them
// all); or nothing. kFolderMissing: a folder on the way is missing (or is no
// folder), which the program would have to make. The values are spelled out,
// the same on every system, since not every system has <dirent.h>.
enum class EntryKind : uint8_t {
  kOther = 1,
  kDirectory = 4,
  kFile = 8,
  kLink = 10,
  kFolderMissing = 0xFE,
  kMissing = 0xFF,
};

// What stands at a path, looked at without following a link there.
struct PathStatus {
  EntryKind kind;
  uint32_t owner;  // user ID
  unsigned permissions;  // a regular file's permission bits (0777); 0 for anything else
  int64_t modification_time;  // a regular file's, in seconds since the epoch; 0 for anything else
  uint32_t modification_nanoseconds;  // and the nanoseconds beyond them
  uint64_t inode;  // 0 when nothing is there: another inode is another file
};
// False when what stands at a path now is another file than before, or the
// same one written meanwhile (a file system may give a new file the inode of
// one just deleted): the look before a replacement is then stale.
inline bool unchanged(const PathStatus& now, const PathStatus& before) {
  return now.kind == before.kind && now.inode == before.inode && now.modification_time == before.modification_time &&
         now.modification_nanoseconds == before.modification_nanoseconds;
}
// The finest step of a modification time that the system keeps: exact times
// are compared in whole steps. Windows keeps 100 ns (FILETIME).
#if defined(_WIN32)
inline constexpr uint32_t kTimeStepNanoseconds = 100;
#else
inline constexpr uint32_t kTimeStepNanoseconds = 1;
#endif

// Costs no system call when the folder's listing says nothing is there, one
// fstatat otherwise.
void query_path(const char* dos_path, PathStatus* status);
// What stands at name in the open folder, asked of the system now; name ""
// is the file open as folder.
void status_in(int folder, const char* name, PathStatus* status);

// A folder on the way to a file: links are followed as folder_walk.h says.
enum class FolderCheck { kMissing, kFolder, kNotFolder };
FolderCheck check_folder(const char* dos_path);
// Makes the folder (with mode, less the umask), or finds one made meanwhile;
// false when no folder stands there.
bool make_directory(const char* dos_path, unsigned mode = 0777);
// Gives the folder at dos_path the permission bits mode (less the umask) and
// the modification time, through a descriptor opened without following a
// link. Nothing is done, and nothing said, when no folder can be opened there.
void set_folder_attributes(const char* dos_path, unsigned mode, int64_t seconds, uint32_t nanoseconds);

// The effective user ID of the program.
uint32_t running_user();
// The file-mode creation mask (umask) the program was started with.
unsigned creation_mask();

// True when the system would read the stored name, below the destination,
// as something other than the files and folders it names (a device, a short
// name of another file): it is then refused as unsafe, as ".." is. POSIX
// reads every name as it is spelled; Windows does not (windows/names.cpp).
#if defined(_WIN32)
bool is_misread_name(const char* destination, const char* name);
#else
inline bool is_misread_name(const char*, const char*) { return false; }
#endif

}  // namespace ruvedi::platform
