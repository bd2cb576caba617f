// DOS path spellings mapped onto the host's single tree.
// "C:\SUB\Readme.txt" becomes "SUB/Readme.txt"; when "SUB" does not exist
// but "sub" does, the existing spelling is used, as DOS names ignore case.
// Each component is looked up in its folder's listing (directory_cache.h), so
// a path costs no system call once its folders have been read.
#include "platform/dos_path.h"

#include <cstring>

namespace ruvedi::platform {

namespace {

bool is_special(const char* component, size_t length) {
  return length == 0 || (length == 1 && component[0] == '.') ||
         (length == 2 && component[0] == '.' && component[1] == '.');
}

// The folder that holds the component starting at start: "" (the current
// folder) for the first one, "/" below the root, else the path before the '/'.
size_t folder_length_before(size_t start) { return start <= 1 ? start : start - 1; }

}  // namespace

bool to_host_spelling(const char* dos_path, char* host_path, size_t capacity) {
  if (dos_path[0] != 0 && dos_path[1] == ':') dos_path += 2;
  size_t length = strlen(dos_path);
  if (length + 1 > capacity) return false;
  for (size_t i = 0; i <= length; ++i) host_path[i] = dos_path[i] == '\\' ? '/' : dos_path[i];
  return true;
}

bool to_host_path(const char* dos_path, char* host_path, size_t capacity, EntryKind* kind) {
  if (!to_host_spelling(dos_path, host_path, capacity)) return false;
  size_t length = strlen(host_path);

  // Components after a missing one stay as they are (they are about to be made).
  EntryKind last = EntryKind::kDirectory;  // the empty path: the current folder
  bool missing = false;
  size_t start = host_path[0] == '/' ? 1 : 0;
  while (start < length) {
    size_t end = start;
    while (end < length && host_path[end] != '/') ++end;
    if (missing) {
      last = EntryKind::kMissing;
    } else if (is_special(host_path + start, end - start)) {
      last = EntryKind::kUnknown;
    } else {
      last = find_in_directory(host_path, folder_length_before(start), host_path + start, end - start);
      missing = last == EntryKind::kMissing;
    }
    start = end + 1;
  }
  if (kind != nullptr) *kind = last;
  return true;
}

void to_dos_spelling(char* path) {
  for (; *path; ++path)
    if (*path == '/') *path = '\\';
}

size_t host_folder_length(const char* host_path, size_t* leaf_start) {
  const char* slash = strrchr(host_path, '/');
  size_t start = slash ? static_cast<size_t>(slash - host_path) + 1 : 0;
  *leaf_start = start;
  return folder_length_before(start);
}

}  // namespace ruvedi::platform
