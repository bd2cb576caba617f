// The cache behind the case-insensitive name lookup: the listing of one
// folder, the one looked into last.
//
// An extraction works folder by folder, and dos_path.cpp keeps the folder of
// the last path it resolved, so nearly every name looked up is in the folder
// whose listing is here: a new file costs no system call to be known as new.
// A folder is read with getdents64 into a static buffer and its names go into
// a static pool of records, searched length first; nothing is allocated. A
// name the program makes in that folder is appended to it. In a folder that
// cannot be read (search permission only), whose listing fails part way, or
// whose names do not fit (more than about ten thousand), only the exact
// spelling is found, by lstat.
//
// Name record: 0 kind (EntryKind: the listing's type byte)  1 length  2 the name's bytes.
#include "platform/directory_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/dos_path.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

constexpr uint32_t kPoolBytes = 256 * 1024;
constexpr size_t kPathCapacity = 1024;

char listed_folder[kPathCapacity];  // the host path whose names are in the pool
size_t listed_length;
bool listed;  // the pool holds all its names
uint8_t pool[kPoolBytes];
uint32_t pool_used;

// getdents64 reads into listing_buffer.
alignas(8) char listing_buffer[32 * 1024];

uint8_t fold(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c - 'A' + 'a') : c; }

// The byte order of a and b (negative, 0, positive), or, when folded is set,
// 0 exactly when they are equal without regard to the case of A-Z.
int compare(const void* a, const void* b, size_t length, bool folded) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < length; ++i) {
    int difference = folded ? fold(x[i]) - fold(y[i]) : x[i] - y[i];
    if (difference != 0) return difference;
  }
  return 0;
}

bool append_name(const char* name, size_t length, unsigned kind) {
  if (pool_used + 2 + length > kPoolBytes) return false;
  pool[pool_used] = static_cast<uint8_t>(kind);
  pool[pool_used + 1] = static_cast<uint8_t>(length);
  memcpy(pool + pool_used + 2, name, length);
  pool_used += static_cast<uint32_t>(2 + length);
  return true;
}

bool is_listed(const char* directory, size_t directory_length) {
  return listed && listed_length == directory_length && compare(listed_folder, directory, directory_length, false) == 0;
}

// "folder/name" (name may be empty; "./name" for the current folder) as a
// terminated string. Both are parts of one host path, which is shorter than
// kPathCapacity, so the result fits.
void join(char* out, const char* directory, size_t length, const char* name, size_t name_length) {
  memcpy(out, directory, length);
  if (length == 0) out[length++] = '.';
  out[length++] = '/';
  memcpy(out + length, name, name_length);
  out[length + name_length] = 0;
}

// Reads the folder's names into the pool; false when it cannot be read (to
// its end) or its names do not fit.
bool read_folder(const char* directory, size_t length) {
  char path[kPathCapacity + 2];
  join(path, directory, length, "", 0);
  int fd = sys::open(path, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return false;
  pool_used = 0;
  listed = false;
  // A listing cut short by an error is no listing: a name it misses would
  // pass for a missing file, which is then replaced without a question.
  long got;
  while ((got = sys::read_directory(fd, listing_buffer, sizeof listing_buffer)) > 0) {
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const sys::DirectoryRecord*>(listing_buffer + at);
      at += entry->record_length;
      const char* n = entry->name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      if (!append_name(n, strlen(n), entry->type)) got = -1;
    }
    if (got < 0) break;
  }
  sys::close(fd);
  if (got < 0) return false;
  memcpy(listed_folder, directory, length);
  listed_length = length;
  listed = true;
  return true;
}

}  // namespace

EntryKind find_in_directory(const char* directory, size_t directory_length, char* name, size_t length) {
  if (!is_listed(directory, directory_length) && !read_folder(directory, directory_length)) {
    // A folder that may be entered but not read, or too large to be kept:
    // only the exact spelling is found.
    char path[kPathCapacity + 2];
    sys::FileStatus status;
    join(path, directory, directory_length, name, length);
    if (sys::link_status(path, &status) != 0) return EntryKind::kMissing;
    return static_cast<EntryKind>((status.mode & S_IFMT) >> 12);  // the listing's type byte
  }
  // The exact spelling wins (its latest record: the program may have replaced
  // it); otherwise the first spelling in byte order.
  const uint8_t* best = nullptr;
  bool exact = false;
  for (uint32_t at = 0; at < pool_used; at += 2 + pool[at + 1]) {
    const uint8_t* record = pool + at;
    if (record[1] != length || compare(record + 2, name, length, true) != 0) continue;
    if (compare(record + 2, name, length, false) == 0) {
      best = record;
      exact = true;
    } else if (!exact && (best == nullptr || compare(record + 2, best + 2, length, false) < 0)) {
      best = record;
    }
  }
  if (best == nullptr) return EntryKind::kMissing;
  memcpy(name, best + 2, length);
  return static_cast<EntryKind>(best[0]);
}

void note_made(const char* host_path, EntryKind kind) {
  const char* slash = strrchr(host_path, '/');
  size_t leaf = slash ? static_cast<size_t>(slash - host_path) + 1 : 0;
  const char* name = host_path + leaf;
  if (is_listed(host_path, leaf <= 1 ? leaf : leaf - 1) && !append_name(name, strlen(name), static_cast<unsigned>(kind)))
    listed = false;
  if (kind == EntryKind::kDirectory) forget_folder_memo();
}

void forget_directories() {
  listed = false;
  forget_folder_memo();
}

}  // namespace ruvedi::platform
