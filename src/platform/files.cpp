// File services on POSIX for a program that thinks in DOS terms. Every path
// arrives in DOS spelling and goes through to_host_path (drive dropped, '\' to
// '/', components matched without regard to letter case) before use.
//
// The only DOS attribute with a POSIX counterpart is read-only: a file whose
// owner may not write it is read-only (see output_file.cpp for how it is set).
// Times are the host's, seconds since the epoch: the DOS date-time is the
// archive's business (archive/dos_date_time.h).
#include "platform/files.h"

#include <sys/stat.h>

#include "platform/dos_path.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

PathStatus query_path(const char* dos_path) {
  PathStatus status = {EntryKind::kMissing, 0, 0};
  char host_path[kHostPathCapacity];
  EntryKind kind;
  sys::FileStatus info;
  // The listing says whether anything is there; only a stat says more.
  if (!to_host_path(dos_path, host_path, kHostPathCapacity, &kind)) return status;
  if (kind == EntryKind::kMissing || kind == EntryKind::kFolderMissing || sys::link_status(host_path, &info) != 0) {
    status.kind = kind == EntryKind::kFolderMissing ? kind : EntryKind::kMissing;
    return status;
  }
  // The file type bits of a mode are the listing's type byte, shifted.
  unsigned type = (info.mode & S_IFMT) >> 12;
  bool other = type != DT_REG && type != DT_DIR && type != DT_LNK;
  status.kind = other ? EntryKind::kOther : static_cast<EntryKind>(type);
  if (S_ISREG(info.mode)) {
    status.modification_time = info.modification_time;
    status.permissions = info.mode & 0777;
  }
  return status;
}

FolderCheck check_folder(const char* dos_path) {
  // Asked only while folders are being made, so a stat (which follows a
  // link) is no burden.
  char host_path[kHostPathCapacity];
  EntryKind kind;
  sys::FileStatus status;
  if (!to_host_path(dos_path, host_path, kHostPathCapacity, &kind) || kind == EntryKind::kMissing ||
      kind == EntryKind::kFolderMissing || sys::status(host_path, &status) != 0)
    return FolderCheck::kMissing;
  return S_ISDIR(status.mode) ? FolderCheck::kFolder : FolderCheck::kNotFolder;
}

bool make_directory(const char* dos_path) {
  char host_path[kHostPathCapacity];
  if (!to_host_path(dos_path, host_path, kHostPathCapacity)) return false;
  if (sys::make_directory(host_path, 0777) != 0) return false;  // the umask decides the rest
  note_made(host_path, EntryKind::kDirectory);
  return true;
}

}  // namespace ruvedi::platform
