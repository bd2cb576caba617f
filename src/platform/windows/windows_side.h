// What the files of the Windows side share among themselves: the Win32
// declarations (kernel32 only), the descriptors the shared code passes
// around, which here are handles, and the conversion of the program's names
// (UTF-8, or bytes of the OEM code page) to the UTF-16 of the W calls.
#pragma once
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace ruvedi::platform::windows {

// The shared code keeps files as int descriptors. A kernel handle fits: 64-bit
// Windows keeps handles within 32 significant bits, so that they pass to
// 32-bit processes, and the ones CreateFileW returns are small and positive.
inline int descriptor_of(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(handle));
}
inline HANDLE handle_of(int descriptor) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor)); }

// The longest path the program makes (511 bytes) in UTF-16, with room for
// the temporary file's longer last component: never more units than bytes.
inline constexpr size_t kWidePathCapacity = 1024;

// Text of the program (UTF-8, or else bytes of the OEM code page) in UTF-16:
// the units made, 0 when they do not fit in room.
int to_wide(const char* text, int length, wchar_t* wide, int room);

// Appends the bytes [text, text + length) to wide (which holds *used units
// and has room up to kWidePathCapacity) as UTF-16, component by component
// between '\' or '/' separators (each written as '\'): a component that is
// valid UTF-8 is read as UTF-8, any other in the OEM code page, as older
// writers stored names. False when it does not fit.
bool append_wide(wchar_t* wide, size_t* used, const char* text, size_t length);

// A moment as the system keeps it (100-nanosecond steps since 1601) and as
// the program does (seconds since 1970, and nanoseconds). A moment before
// 1601 becomes the earliest that a file can be given (see local_time.cpp).
int64_t unix_seconds_of(const FILETIME& time);
uint32_t nanoseconds_of(const FILETIME& time);
FILETIME file_time_of(int64_t unix_seconds, uint32_t nanoseconds = 0);

// The handle that standard output goes to now (the null device under q).
HANDLE standard_output_handle();

// Records a break (Ctrl-C, Ctrl-Break, a closed console, standard output
// gone), which the program acts on at its next break point.
void record_break();

}  // namespace ruvedi::platform::windows

namespace ruvedi::platform::windows {

// A DOS path of the program in UTF-16, in a buffer of this file's own (valid
// until the next call); trusted: the units of its first part, the destination
// typed on the command line (see follow_links_within). nullptr when it does
// not fit.
wchar_t* wide_path_of(const char* dos_path, size_t* trusted);
// False when a folder of the path after its trusted part is a junction, a
// link or another reparse point, which the program does not follow (another
// user may have put it there; the destination itself is the user's choice).
bool folders_are_plain(wchar_t* path, size_t trusted);
// What stands at the path, looked at without following a reparse point there.
void status_of(const wchar_t* path, PathStatus* status);

}  // namespace ruvedi::platform::windows
