// The output file of the entry being extracted. Its bytes go to a new
// temporary file in the target's folder, which replaces the target only when
// it is complete, so an existing file is never lost to a half-written one and
// a link at the target path is replaced, never written through. The folder is
// the one walked to by descriptor when the output was opened: renaming or
// swapping it afterwards moves the output with it, never elsewhere.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace ruvedi::platform {

// What the DOS read-only attribute asks of the new file.
enum class ReadOnly { kAsTheSystemGives, kClear, kSet };
// The permission bits asked for when no record gives them (see output_open).
inline constexpr int kNoRecordMode = -1;

// How a system with DOS's conventions writes the next output: as text
// (entries of odd file types: each line feed written as a carriage return and
// a line feed) or not, and with these DOS attributes (archive, system,
// hidden, read-only; kSystemAttributes for an entry from another system,
// which keeps what the system gives new files). Called before output_open.
// A POSIX system has no such conventions: its text files end their lines as
// the archive's do, and the read-only bit is all it keeps of the attributes
// (output_open's ReadOnly).
inline constexpr uint16_t kSystemAttributes = 0xFFFF;
#if defined(_WIN32)
void output_dos_conventions(bool text, uint16_t attributes);
#else
inline void output_dos_conventions(bool, uint16_t) {}
#endif

// Starts the new version of the file at dos_path, whose target is what
// query_path said (files.h). Refused (false) when the target is something
// other than a regular file or a link (a folder, a FIFO, a device...), when
// it is a read-only file (for every user, root included: the owner's write
// permission decides), when its name cannot be held (a component longer than
// 255 bytes, a trailing separator, an empty name), or when no file can be
// made there. Like deleting it, replacing a file takes write permission on
// its folder, not on the file.
//
// Its permission bits: record_mode (0777 at most) less the umask when the
// archive gives them, whatever stood there; otherwise those of the file it
// replaces when that file is the user's own, else 0666 less the umask. Then
// the read-only rule: kSet takes every write bit away, kClear gives the owner
// back his.
bool output_open(const char* dos_path, const PathStatus& target, ReadOnly read_only,
                 int record_mode = kNoRecordMode);
// False for what a new file or link may take the place of: nothing, a link,
// or a regular file that is not read-only.
bool output_refused(const PathStatus& target);
bool output_is_open();
// Writes bytes & keep_bits to the file before it returns (nothing is held
// back). False when the file system refuses (a full disk, a file size limit).
bool output_write(const uint8_t* bytes, size_t count, uint8_t keep_bits = 0xFF);

enum class OutputEnd {
  kReplaced,     // the complete file now stands at the target path
  kWriteFailed,  // the system would not close the file; the temporary file is still there
  // Refused (what stands there now is no longer replaced, or the system
  // refused the rename): the temporary file is gone, the target as it was.
  kNotReplaced,
  // Something other than target stands at the path now (it appeared,
  // vanished or was swapped since target was looked at): target now says
  // what, and nothing is placed. The caller applies its rules to it and
  // calls again, or discards.
  kChanged,
};
// Gives the file its modification time (seconds since the epoch, and
// nanoseconds) and permissions on the open descriptor, closes it and puts it in place of
// target. Where target was missing, nothing that appeared meanwhile is ever
// replaced (renameat2 with RENAME_NOREPLACE; before Linux 3.15, linkat); a
// file to be replaced is looked at again first, so a listing that may be
// stale is never the last word.
OutputEnd output_finish(int64_t modification_time, PathStatus& target, uint32_t nanoseconds = 0);
// Closes and removes the temporary file; the target stays exactly as it was.
// Safe to call at any time (it is part of every way out of the program).
void output_discard();

// Whether the system's programs make symbolic links. Windows lets only an
// administrator (or a developer) make one, so its side makes none: a link
// entry comes out as the small file that holds its target, as a reader that
// knows no links sees it.
#if defined(_WIN32)
inline constexpr bool kMakesLinks = false;
#else
inline constexpr bool kMakesLinks = true;
#endif

// Puts a symbolic link holding link_target at dos_path, with the given
// modification time: made under a temporary name beside it, then renamed into
// place, so that a link there is replaced and never followed. What may stand
// there: nothing (and nothing that appears meanwhile is replaced), a link, or,
// when file_may_go, a regular file that is not read-only. False, with nothing
// changed, for anything else, a path whose folders cannot be walked to (a
// link on the way is followed only within the destination: see
// stop_following_links in folder_walk.h), or a link the system will not make.
bool output_link(const char* dos_path, const char* link_target, bool file_may_go, int64_t seconds,
                 uint32_t nanoseconds);

}  // namespace ruvedi::platform
