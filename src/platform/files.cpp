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

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/local_time.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

// A DOS path maps to a host path of the same length or shorter; the margin
// covers every path the program can form.
constexpr size_t kHostPathCapacity = 1024;

bool host_path_of(const char* dos_path, char* host_path) {
  return to_host_path(dos_path, host_path, kHostPathCapacity);
}

}  // namespace

int open_file(const char* dos_path, OpenMode mode) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return -1;
  int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY;
  int descriptor = sys::open(host_path, flags, 0666);  // the umask decides the rest
  if (descriptor < 0) return -1;
  // A directory opens for reading on Linux; on DOS it does not.
  sys::FileStatus status;
  if (sys::descriptor_status(descriptor, &status) != 0 || S_ISDIR(status.mode)) {
    sys::close(descriptor);
    return -1;
  }
  return descriptor;
}

namespace {

// Output goes through one buffer of 4096 bytes, as through a C stream, so a
// full disk shows where it always has: when the buffer goes out, at the
// latest when the file is closed.
uint8_t write_buffer[4096];
size_t write_buffered;
int write_descriptor;  // the file the buffered bytes belong to

bool write_all(int descriptor, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    long written = sys::write(descriptor, bytes, count);
    if (written == -EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

bool flush_writes() {
  bool written = write_all(write_descriptor, write_buffer, write_buffered);
  write_buffered = 0;
  return written;
}

}  // namespace

bool write_file(int descriptor, const void* bytes, size_t count) {
  write_descriptor = descriptor;
  const uint8_t* from = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    size_t chunk = sizeof write_buffer - write_buffered;
    if (chunk > count) chunk = count;
    memcpy(write_buffer + write_buffered, from, chunk);
    write_buffered += chunk;
    from += chunk;
    count -= chunk;
    if (write_buffered == sizeof write_buffer && !flush_writes()) return false;
  }
  return true;
}

bool close_file(int descriptor) {
  // Only the output file being written can have bytes waiting.
  bool written = write_buffered == 0 || flush_writes();
  return sys::close(descriptor) == 0 && written;
}

// Files only: a directory is never deleted as a file, as on DOS.
int remove_file(const char* dos_path) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return -1;
  return sys::unlink(host_path);
}

bool get_attributes(const char* dos_path, uint16_t* attributes) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return false;
  sys::FileStatus status;
  if (sys::status(host_path, &status) != 0) return false;
  uint16_t result = 0;
  if (S_ISDIR(status.mode)) result |= 0x10;
  if (!(status.mode & S_IWUSR)) result |= 0x01;
  *attributes = result;
  return true;
}

bool set_attributes(const char* dos_path, uint16_t attributes) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return false;
  sys::FileStatus status;
  if (sys::status(host_path, &status) != 0) return false;
  // DOS never lets a read-only bit stop files being made in a directory, and
  // a read-only directory here would; so directories are left as they are.
  if (S_ISDIR(status.mode)) return true;
  unsigned mode = status.mode & 07777;
  if (attributes & 0x01) {
    mode &= ~static_cast<unsigned>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  return sys::change_mode(host_path, mode) == 0;
}

bool make_directory(const char* dos_path) {
  char host_path[kHostPathCapacity];
  if (!host_path_of(dos_path, host_path)) return false;
  return sys::make_directory(host_path, 0777) == 0;  // the umask decides the rest
}

int64_t dos_date_time_to_unix(uint32_t dos_date_time) {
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

uint32_t get_file_date_time(int descriptor) {
  sys::FileStatus status;
  if (sys::descriptor_status(descriptor, &status) != 0) return 0;
  return unix_to_dos_date_time(status.modification_time);
}

bool set_file_date_time(int descriptor, uint32_t dos_date_time) {
  return sys::set_file_time(descriptor, dos_date_time_to_unix(dos_date_time)) == 0;
}

}  // namespace ruvedi::platform
