// The three system calls the shared code makes itself (archive/archive_input.cpp
// reads the program's own file through them), over Win32 handles. Errors are
// returned as negative numbers, as the shared interface wants; which one does
// not matter to its callers.
#include "platform/system_calls.h"

#include <cerrno>
#include <cstdio>

#include "platform/windows/windows_side.h"

namespace ruvedi::sys {

using platform::windows::handle_of;

long read(int descriptor, void* buffer, size_t count) {
  DWORD got = 0;
  DWORD asked = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
  if (!ReadFile(handle_of(descriptor), buffer, asked, &got, nullptr)) return -EIO;
  return static_cast<long>(got);
}

int close(int descriptor) { return CloseHandle(handle_of(descriptor)) ? 0 : -EBADF; }

int64_t seek(int descriptor, int64_t offset, int whence) {
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(handle_of(descriptor), distance, &position, whence == SEEK_CUR ? FILE_CURRENT : FILE_BEGIN))
    return -EINVAL;
  return position.QuadPart;
}

}  // namespace ruvedi::sys
