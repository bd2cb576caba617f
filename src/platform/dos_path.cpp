// DOS path spellings mapped onto the host's single tree.
// "C:\SUB\Readme.txt" becomes "SUB/Readme.txt"; when "SUB" does not exist
// but "sub" does, the existing spelling is used, as DOS names ignore case.
#include "platform/dos_path.h"

#include <fcntl.h>

#include <cstring>

#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return b[length] == 0;
}

bool exists(const char* path) {
  sys::FileStatus status;
  return sys::link_status(path, &status) == 0;
}

// path holds "<directory>/<component>" with the component at offset start and
// the given length; replaces the component by an existing spelling that
// differs only in letter case, if there is one.
void fix_component_case(char* path, size_t start, size_t length) {
  char saved = path[start];
  path[start] = 0;
  int directory = sys::open(start == 0 ? "." : path, O_RDONLY | O_DIRECTORY, 0);
  path[start] = saved;
  if (directory < 0) return;
  alignas(8) static char records[4096];
  bool found = false;
  long filled;
  while (!found && (filled = sys::read_directory(directory, records, sizeof records)) > 0) {
    for (long at = 0; at < filled;) {
      const auto* record = reinterpret_cast<const sys::DirectoryRecord*>(records + at);
      if (same_ignoring_case(path + start, record->name, length)) {
        memcpy(path + start, record->name, length);
        found = true;
        break;
      }
      at += record->record_length;
    }
  }
  sys::close(directory);
}

}  // namespace

bool to_host_path(const char* dos_path, char* host_path, size_t capacity) {
  if (dos_path[0] != 0 && dos_path[1] == ':') dos_path += 2;
  size_t length = strlen(dos_path);
  if (length + 1 > capacity) return false;
  for (size_t i = 0; i <= length; ++i) host_path[i] = dos_path[i] == '\\' ? '/' : dos_path[i];
  if (length == 0 || exists(host_path)) return true;

  // Walk the components; each one that is missing under its exact spelling is
  // looked up without regard to case. Components after a missing one stay as
  // they are (they are about to be made).
  size_t start = host_path[0] == '/' ? 1 : 0;
  while (start < length) {
    size_t end = start;
    while (end < length && host_path[end] != '/') ++end;
    size_t component_length = end - start;
    bool special = component_length == 0 || (component_length == 1 && host_path[start] == '.') ||
                   (component_length == 2 && host_path[start] == '.' && host_path[start + 1] == '.');
    if (!special) {
      char saved = host_path[end];
      host_path[end] = 0;
      if (!exists(host_path)) fix_component_case(host_path, start, component_length);
      bool found = exists(host_path);
      host_path[end] = saved;
      if (!found) break;
    }
    start = end + 1;
  }
  return true;
}

void to_dos_spelling(char* path) {
  for (; *path; ++path)
    if (*path == '/') *path = '\\';
}

}  // namespace ruvedi::platform
