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

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_path.h"

namespace ruvedi::platform {

namespace {

bool host_path_of(const char* dos_path, char* host_path, EntryKind* kind = nullptr) {
  if (to_host_path(dos_path, host_path, kHostPathCapacity, kind)) return true;
  errno = ENAMETOOLONG;
  return false;
}

}  // namespace

FILE* open_file(const char* dos_path, const char* mode) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return nullptr;
  FILE* file = fopen(host_path, mode);
  if (!file) return nullptr;
  // fopen of a directory for reading succeeds on Linux; on DOS it fails.
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
    fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

PathStatus query_path(const char* dos_path) {
  PathStatus status = {EntryKind::kMissing, 0, 0};
  char host_path[kHostPathCapacity];
  EntryKind kind;
  struct stat info;
  // The listing says whether anything is there; only a stat says more.
  if (!host_path_of(dos_path, host_path, &kind)) return status;
  if (kind == EntryKind::kMissing || kind == EntryKind::kFolderMissing || lstat(host_path, &info) != 0) {
    status.kind = kind == EntryKind::kFolderMissing ? kind : EntryKind::kMissing;
    return status;
  }
  // The file type bits of a mode are the listing's type byte, shifted.
  unsigned type = (info.st_mode & S_IFMT) >> 12;
  bool other = type != DT_REG && type != DT_DIR && type != DT_LNK;
  status.kind = other ? EntryKind::kOther : static_cast<EntryKind>(type);
  if (S_ISREG(info.st_mode)) {
    status.date_time = unix_to_dos_date_time(info.st_mtime);
    status.permissions = info.st_mode & 0777;
  }
  return status;
}

FolderCheck check_folder(const char* dos_path) {
  // Asked only while folders are being made, so a stat (which follows a
  // link) is no burden.
  char host_path[kHostPathCapacity];
  EntryKind kind;
  struct stat status;
  if (!host_path_of(dos_path, host_path, &kind) || kind == EntryKind::kMissing ||
      kind == EntryKind::kFolderMissing || stat(host_path, &status) != 0)
    return FolderCheck::kMissing;
  return S_ISDIR(status.st_mode) ? FolderCheck::kFolder : FolderCheck::kNotFolder;
}

bool make_directory(const char* dos_path) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return false;
  if (mkdir(host_path, 0777) != 0) return false;  // the umask decides the rest
  note_made(host_path, EntryKind::kDirectory);
  return true;
}

int64_t dos_date_time_to_unix(uint32_t dos_date_time) {
  // Fields beyond their range carry over as on a calendar (month 0 is
  // December of the year before, day 0 the last day of the month before,
  // hour 24 the next day), which is how mktime takes them; the years a DOS
  // date-time can name are far inside its range, so it never fails.
  struct tm local = {};
  local.tm_year = static_cast<int>((dos_date_time >> 25) & 0x7F) + 80;
  local.tm_mon = static_cast<int>((dos_date_time >> 21) & 0x0F) - 1;
  local.tm_mday = static_cast<int>((dos_date_time >> 16) & 0x1F);
  local.tm_hour = static_cast<int>((dos_date_time >> 11) & 0x1F);
  local.tm_min = static_cast<int>((dos_date_time >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(dos_date_time & 0x1F) * 2;
  local.tm_isdst = -1;  // the local rules decide whether summer time applies
  return mktime(&local);
}

uint32_t unix_to_dos_date_time(int64_t seconds) {
  time_t time = static_cast<time_t>(seconds);
  struct tm local;
  if (!localtime_r(&time, &local)) return 0;
  int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return 0;
  return static_cast<uint32_t>(year - 1980) << 25 | static_cast<uint32_t>(local.tm_mon + 1) << 21 |
         static_cast<uint32_t>(local.tm_mday) << 16 | static_cast<uint32_t>(local.tm_hour) << 11 |
         static_cast<uint32_t>(local.tm_min) << 5 | static_cast<uint32_t>(local.tm_sec / 2);
}

}  // namespace ruvedi::platform
