// File services on POSIX for a program that thinks in DOS terms. Every path
// arrives in DOS spelling and goes through to_host_path (drive dropped, '\' to
// '/', components matched without regard to letter case) before use.
//
// The only DOS attribute with a POSIX counterpart is read-only: a file whose
// owner may not write it is read-only (see output_file.cpp for how it is set).
//
// DOS date-time (local time), 32 bits: date in the high half, time in the low:
//   bits 31..25 year - 1980, 24..21 month 1..12, 20..16 day 1..31,
//   bits 15..11 hours, 10..5 minutes, 4..0 seconds / 2.
// It covers 1980..2107; a host time outside that range reads as 0.
#include "platform/files.h"

#include <sys/stat.h>

#include "platform/dos_path.h"
#include "platform/local_time.h"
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
    status.date_time = unix_to_dos_date_time(info.modification_time);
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

int64_t dos_date_time_to_unix(uint32_t dos_date_time) {
  // Fields beyond their range carry over as on a calendar (month 0 is
  // December of the year before, day 0 the last day of the month before,
  // hour 24 the next day), so every date-time, 0 included, is a defined moment.
  LocalTime local;
  local.year = static_cast<int>((dos_date_time >> 25) & 0x7F) + 1980;
  local.month = static_cast<int>((dos_date_time >> 21) & 0x0F);
  local.day = static_cast<int>((dos_date_time >> 16) & 0x1F);
  local.hour = static_cast<int>((dos_date_time >> 11) & 0x1F);
  local.minute = static_cast<int>((dos_date_time >> 5) & 0x3F);
  local.second = static_cast<int>(dos_date_time & 0x1F) * 2;
  return local_time_to_unix(local);  // the local rules decide whether summer time applies
}

uint32_t unix_to_dos_date_time(int64_t seconds) {
  LocalTime local;
  unix_to_local_time(seconds, &local);
  if (local.year < 1980 || local.year > 2107) return 0;
  return static_cast<uint32_t>(local.year - 1980) << 25 | static_cast<uint32_t>(local.month) << 21 |
         static_cast<uint32_t>(local.day) << 16 | static_cast<uint32_t>(local.hour) << 11 |
         static_cast<uint32_t>(local.minute) << 5 | static_cast<uint32_t>(local.second / 2);
}

}  // namespace ruvedi::platform
