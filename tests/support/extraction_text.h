// What the program prints around extracted entries, and DOS date-times, for
// the extraction tests: expected outputs are built from these pieces and
// compared with the real output byte for byte.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "archive/dos_date_time.h"
#include "support/test_support.h"

namespace ruvedi::test {

// "%10ld bytes, " as the decoder prints it before the progress and verdict.
inline std::string byte_count(uint64_t size) {
  char text[32];
  std::snprintf(text, sizeof text, "%10ld bytes, ", static_cast<long>(size));
  return text;
}

// The closing count line and, after it, the error line of a run with errors.
inline std::string count_line(int files) {
  char text[32];
  std::snprintf(text, sizeof text, " %5d file(s)\n", files);
  return text;
}
inline std::string errors_line(int errors) {
  char text[40];
  std::snprintf(text, sizeof text, "\nFound %5d error(s)!\n", errors);
  return text;
}

// "%-12s": a name shorter than 12 characters is padded with spaces.
inline std::string padded(const std::string& name) {
  return name.size() >= 12 ? name : name + std::string(12 - name.size(), ' ');
}

// An entry stored (method 0) and extracted with the i switch (no progress).
inline std::string stored_entry_lines(const std::string& name, uint64_t size) {
  return "Extracting " + name + "\nUnstoring     " + byte_count(size) + "OK   \n";
}

// A DOS date-time (archive/dos_date_time.h) from its fields.
constexpr uint32_t dos_date_time(int year, int month, int day, int hour, int minute, int second) {
  return dos_date_time_of({year, month, day, hour, minute, second});
}

// The same moment as seconds since the epoch, read as local time.
inline int64_t local_seconds(int year, int month, int day, int hour, int minute, int second) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return mktime(&t);
}

inline struct stat status_of(const fs::path& path) {
  struct stat status = {};
  if (::stat(path.c_str(), &status) != 0) status.st_mode = 0;
  return status;
}

// Sets a file's modification time (and access time) to seconds since the epoch.
inline bool set_modification_time(const fs::path& path, int64_t seconds) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace ruvedi::test
