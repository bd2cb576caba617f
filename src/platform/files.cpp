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
  // The exact spelling first: the program's own file is found so, without
  // reading the listings of every folder above it.
  char host_path[kHostPathCapacity];
  if (!to_host_spelling(dos_path, host_path, kHostPathCapacity)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  FILE* file = fopen(host_path, mode);
  if (!file && errno == ENOENT && host_path_of(dos_path, host_path)) file = fopen(host_path, mode);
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
  if (!host_path_of(dos_path, host_path, &kind) || kind == EntryKind::kMissing || lstat(host_path, &info) != 0)
    return status;
  if (S_ISREG(info.st_mode)) {
    status.kind = EntryKind::kFile;
    status.date_time = unix_to_dos_date_time(info.st_mtime);
    status.permissions = info.st_mode & 0777;
  } else {
    status.kind = S_ISDIR(info.st_mode) ? EntryKind::kDirectory
                  : S_ISLNK(info.st_mode) ? EntryKind::kLink
                                          : EntryKind::kOther;
  }
  return status;
}

FolderCheck check_folder(const char* dos_path) {
  char host_path[kHostPathCapacity];
  EntryKind kind;
  if (!host_path_of(dos_path, host_path, &kind)) return FolderCheck::kMissing;
  if (kind == EntryKind::kMissing) return FolderCheck::kMissing;
  if (kind == EntryKind::kDirectory) return FolderCheck::kFolder;
  if (kind == EntryKind::kFile || kind == EntryKind::kOther) return FolderCheck::kNotFolder;
  // A link, or a file system that does not say: follow it.
  struct stat status;
  if (stat(host_path, &status) != 0) return FolderCheck::kMissing;
  return S_ISDIR(status.st_mode) ? FolderCheck::kFolder : FolderCheck::kNotFolder;
}

bool make_directory(const char* dos_path) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return false;
  if (mkdir(host_path, 0777) != 0) return false;  // the umask decides the rest
  size_t leaf;
  size_t folder = host_folder_length(host_path, &leaf);
  note_made(host_path, folder, host_path + leaf, strlen(host_path + leaf), EntryKind::kDirectory);
  return true;
}

int64_t dos_date_time_to_unix(uint32_t dos_date_time) {
  // Each field is brought into its range. Within 1980..2107 every fourth
  // year is a leap year but 2100.
  static const uint16_t kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int year = static_cast<int>(dos_date_time >> 25) + 1980;
  bool leap = year % 4 == 0 && year != 2100;
  int month = static_cast<int>((dos_date_time >> 21) & 0x0F);
  month = month < 1 ? 1 : month > 12 ? 12 : month;
  int month_days = month == 12 ? 31 : kDaysBefore[month] - kDaysBefore[month - 1] + (month == 2 && leap);
  int day = static_cast<int>((dos_date_time >> 16) & 0x1F);
  day = day < 1 ? 1 : day > month_days ? month_days : day;
  int hour = static_cast<int>((dos_date_time >> 11) & 0x1F);
  int minute = static_cast<int>((dos_date_time >> 5) & 0x3F);
  int second = static_cast<int>(dos_date_time & 0x1F) * 2;
  int64_t days = (year - 1970) * 365 + (year - 1969) / 4 - (year > 2100) + kDaysBefore[month - 1] +
                 (month > 2 && leap) + day - 1;
  int64_t as_utc = days * 86400 + (hour > 23 ? 23 : hour) * 3600 + (minute > 59 ? 59 : minute) * 60 +
                   (second > 58 ? 58 : second);
  // The same fields as local time: the zone's offset at that moment, found
  // with localtime_r (which, unlike mktime, does not look at the zone file
  // again on every call). The second round settles a change of summer time
  // between the guess and the moment.
  time_t moment = static_cast<time_t>(as_utc);
  for (int round = 0; round < 2; ++round) {
    struct tm local;
    if (!localtime_r(&moment, &local)) break;
    moment = static_cast<time_t>(as_utc - local.tm_gmtoff);
  }
  return moment;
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
