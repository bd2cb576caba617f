// File services on POSIX for a program that thinks in DOS terms. Every path
// arrives in DOS spelling and goes through to_host_path (drive dropped, '\' to
// '/', components matched without regard to letter case) before use.
//
// DOS attribute word: 0x01 read-only, 0x02 hidden, 0x04 system, 0x10 directory,
// 0x20 archive. Only read-only has a POSIX counterpart: a file whose owner
// may not write it is read-only, and setting the bit takes every write
// permission away. Hidden, system and archive are ignored.
//
// DOS date-time (local time), 32 bits: date in the high half, time in the low:
//   bits 31..25 year - 1980, 24..21 month 1..12, 20..16 day 1..31,
//   bits 15..11 hours, 10..5 minutes, 4..0 seconds / 2.
// It covers 1980..2107; a host time outside that range reads as 0.
#include "platform/files.h"

#include <cerrno>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_path.h"

namespace ruvedi::platform {

namespace {

// A DOS path maps to a host path of the same length or shorter; the margin
// covers every path the program can form.
constexpr size_t kHostPathCapacity = 1024;

bool host_path_of(const char* dos_path, char* host_path) {
  if (to_host_path(dos_path, host_path, kHostPathCapacity)) return true;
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

// Files only: a directory is never deleted as a file, as on DOS.
int remove_file(const char* dos_path) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return -1;
  return unlink(host_path);
}

bool get_attributes(const char* dos_path, uint16_t* attributes) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return false;
  struct stat status;
  if (stat(host_path, &status) != 0) return false;
  uint16_t result = 0;
  if (S_ISDIR(status.st_mode)) result |= 0x10;
  if (!(status.st_mode & S_IWUSR)) result |= 0x01;
  *attributes = result;
  return true;
}

bool set_attributes(const char* dos_path, uint16_t attributes) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return false;
  struct stat status;
  if (stat(host_path, &status) != 0) return false;
  // DOS never lets a read-only bit stop files being made in a directory, and
  // a read-only directory here would; so directories are left as they are.
  if (S_ISDIR(status.st_mode)) return true;
  mode_t mode = status.st_mode & 07777;
  if (attributes & 0x01) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  return chmod(host_path, mode) == 0;
}

bool make_directory(const char* dos_path) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return false;
  return mkdir(host_path, 0777) == 0;  // the umask decides the rest
}

int64_t dos_date_time_to_unix(uint32_t dos_date_time) {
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

uint32_t get_file_date_time(FILE* file) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0) return 0;
  return unix_to_dos_date_time(status.st_mtime);
}

bool set_file_date_time(FILE* file, uint32_t dos_date_time) {
  // Anything still buffered would move the modification time when written.
  fflush(file);
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(dos_date_time_to_unix(dos_date_time));
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return futimens(fileno(file), times) == 0;
}

}  // namespace ruvedi::platform
