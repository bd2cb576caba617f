// DOS path spellings mapped onto the host's single tree.
// "C:\SUB\Readme.txt" becomes "SUB/Readme.txt"; when "SUB" does not exist
// but "sub" does, the existing spelling is used, as DOS names ignore case.
// The folders of the last path resolved are kept, and the names of the last
// folder looked into (directory_cache.h), so a path in the same folder as the
// one before costs no system call.
#include "platform/dos_path.h"

#include <cstring>

#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

bool is_special(const char* component, size_t length) {
  return length == 0 || (length == 1 && component[0] == '.') ||
         (length == 2 && component[0] == '.' && component[1] == '.');
}

// The folder that holds the component starting at start: "" (the current
// folder) for the first one, "/" below the root, else the path before the '/'.
size_t folder_length_before(size_t start) { return start <= 1 ? start : start - 1; }

// The folder part (up to the last '/') of the last path resolved, as given
// and as found; memo_length is kMemoCapacity when there is none.
constexpr size_t kMemoCapacity = 1024;
char memo_given[kMemoCapacity];
char memo_found[kMemoCapacity];
size_t memo_length = kMemoCapacity;
bool memo_missing;  // a folder on the way is missing
bool memo_plain;    // every folder on the way is listed as a folder

}  // namespace

bool to_host_path(const char* dos_path, char* host_path, size_t capacity, EntryKind* kind) {
  if (dos_path[0] != 0 && dos_path[1] == ':') dos_path += 2;
  size_t length = strlen(dos_path);
  if (length + 1 > capacity || length >= kMemoCapacity) return false;
  for (size_t i = 0; i <= length; ++i) host_path[i] = dos_path[i] == '\\' ? '/' : dos_path[i];
  size_t leaf = 0;
  for (size_t i = 0; i < length; ++i)
    if (host_path[i] == '/') leaf = i + 1;

  // The folders on the way, as the last path through the same ones found
  // them, or each looked up in its parent. Components after a missing one
  // stay as they are (they are about to be made).
  if (memo_length != leaf || memcmp(memo_given, host_path, leaf) != 0) {
    memcpy(memo_given, host_path, leaf);
    memo_missing = false;
    memo_plain = true;
    for (size_t start = host_path[0] == '/' ? 1 : 0; start < leaf;) {
      size_t end = start;
      while (host_path[end] != '/') ++end;
      if (!memo_missing && !is_special(host_path + start, end - start)) {
        EntryKind found = find_in_directory(host_path, folder_length_before(start), host_path + start, end - start);
        memo_missing = found == EntryKind::kMissing;
        // Only a folder the listing calls a folder needs no check before a
        // file is made in it; a link or an unknown type is checked by stat.
        if (found != EntryKind::kDirectory) memo_plain = false;
      }
      start = end + 1;
    }
    memcpy(memo_found, host_path, leaf);
    memo_length = leaf;
  }
  memcpy(host_path, memo_found, leaf);

  EntryKind last = EntryKind::kDirectory;  // the empty path: the current folder
  if (memo_missing) {
    last = EntryKind::kFolderMissing;
  } else if (leaf < length) {
    last = is_special(host_path + leaf, length - leaf)
               ? EntryKind::kUnknown
               : find_in_directory(host_path, folder_length_before(leaf), host_path + leaf, length - leaf);
    if (last == EntryKind::kMissing && !memo_plain) last = EntryKind::kFolderMissing;
  }
  if (kind != nullptr) *kind = last;
  return true;
}

void forget_folder_memo() { memo_length = kMemoCapacity; }

void to_dos_spelling(char* path) {
  for (; *path; ++path)
    if (*path == '/') *path = '\\';
}

}  // namespace ruvedi::platform
