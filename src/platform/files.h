// File services on DOS paths: every path given here is in DOS spelling and is
// mapped to the host path (see dos_path.h) before use.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvedi::platform {

enum class OpenMode {
  Read,    // an existing file, for reading
  Write,   // made, or emptied when it exists
  Update,  // an existing file, for writing, neither made nor emptied
};
// A descriptor on the file, or -1. Opening a directory fails, as it does on DOS.
int open_file(const char* dos_path, OpenMode mode);
// Writes count bytes through the output buffer (one file at a time); false on
// a write error (a full disk), which may show only at a later write or at the close.
bool write_file(int descriptor, const void* bytes, size_t count);
// Sends out what is buffered for the file and closes it; false on a write error.
bool close_file(int descriptor);
int remove_file(const char* dos_path);
// Attributes of an existing file or directory (read-only from write permissions,
// 0x10 for directories); false when the path does not exist.
bool get_attributes(const char* dos_path, uint16_t* attributes);
// Sets the read-only bit as write permissions; archive, hidden and system are ignored.
bool set_attributes(const char* dos_path, uint16_t attributes);
bool make_directory(const char* dos_path);
// The DOS date-time (local time) of the modification time of an open file;
// 0 for a time outside 1980..2107.
uint32_t get_file_date_time(int descriptor);
// Sets modification and access time of an open file from a DOS date-time.
bool set_file_date_time(int descriptor, uint32_t dos_date_time);

// Conversions between DOS date-times (local time) and seconds since the epoch.
int64_t dos_date_time_to_unix(uint32_t dos_date_time);
uint32_t unix_to_dos_date_time(int64_t seconds);

}  // namespace ruvedi::platform
