// The cache of folder listings behind the case-insensitive name lookup.
//
// Each folder is read once, with getdents64 into a static buffer, and its
// names go into one static pool. One hash table over (owner, bytes folded to
// lower case) finds every spelling of a name in one probe sequence; the
// folders themselves are records of the same table, owned by kFolderRecord
// and found by their exact path, and a name's owner is its folder record's
// place in the pool. Nothing is allocated: when the pool or the table fills
// up, everything is forgotten and listings are read again as they are needed.
// Of a folder too large for the pool on its own only the spellings of the
// name looked for are kept, so it is read again for the next name; one that
// cannot be read (search permission only) is asked by lstat for the exact
// spelling.
//
// Record in the pool, 4-byte aligned:
//   0 owner (4)  4 length (2)  6 kind: EntryKind of a name, FolderState of a folder  7 unused  8 bytes
//
// Two paths to one folder (through a link the user made) get two listings;
// only the one a change was made through sees it.
#include "platform/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace ruvedi::platform {

namespace {

constexpr size_t kPoolBytes = 256 * 1024;
constexpr uint32_t kSlots = 16384;  // a power of two, filled to at most three quarters
constexpr uint32_t kFolderRecord = 0xFFFFFFFF;
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr size_t kPathCapacity = 1024;

enum FolderState : uint8_t { kListed, kUnlisted };

struct RecordHead {
  uint32_t owner;
  uint16_t length;
  uint8_t kind;
  uint8_t unused;
};

alignas(8) uint8_t pool[kPoolBytes];
uint32_t pool_used;
uint32_t slots[kSlots];  // pool offset + 1 of a record; 0 is empty
uint32_t slots_used;

// getdents64 reads into listing_buffer; next_entry walks it.
struct LinuxDirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};
alignas(8) char listing_buffer[32 * 1024];
long listing_got;
long listing_at;

RecordHead* record_at(uint32_t offset) { return reinterpret_cast<RecordHead*>(pool + offset); }
char* bytes_of(RecordHead* record) { return reinterpret_cast<char*>(record + 1); }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(const char* a, const char* b, size_t length) {
  size_t i = 0;
  while (i < length && fold(a[i]) == fold(b[i])) ++i;
  return i == length;
}

uint32_t first_slot(uint32_t owner, const char* bytes, size_t length) {
  uint32_t h = 2166136261u ^ owner;
  for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<uint8_t>(fold(bytes[i]))) * 16777619u;
  return h & (kSlots - 1);
}

void forget_all() {
  pool_used = 0;
  slots_used = 0;
  memset(slots, 0, sizeof slots);
}

// Adds a record; its place in the pool, or kNone when the cache is full.
uint32_t add_record(uint32_t owner, uint8_t kind, const char* bytes, size_t length) {
  size_t size = (sizeof(RecordHead) + length + 3) & ~static_cast<size_t>(3);
  if (pool_used + size > kPoolBytes || (slots_used + 1) * 4 > kSlots * 3) return kNone;
  uint32_t offset = pool_used;
  RecordHead* record = record_at(offset);
  *record = {owner, static_cast<uint16_t>(length), kind, 0};
  memcpy(bytes_of(record), bytes, length);
  uint32_t slot = first_slot(owner, bytes, length);
  while (slots[slot] != 0) slot = (slot + 1) & (kSlots - 1);
  slots[slot] = offset + 1;
  pool_used += static_cast<uint32_t>(size);
  ++slots_used;
  return offset;
}

// The owner's record with exactly these bytes; failing that, unless
// exact_only, the first in byte order of those equal without regard to case.
RecordHead* find_record(uint32_t owner, const char* bytes, size_t length, bool exact_only) {
  RecordHead* best = nullptr;
  for (uint32_t slot = first_slot(owner, bytes, length); slots[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
    RecordHead* record = record_at(slots[slot] - 1);
    if (record->owner != owner || record->length != length) continue;
    const char* spelling = bytes_of(record);
    if (!same_ignoring_case(spelling, bytes, length)) continue;
    if (memcmp(spelling, bytes, length) == 0) return record;
    if (!exact_only && (best == nullptr || memcmp(spelling, bytes_of(best), length) < 0)) best = record;
  }
  return best;
}

uint32_t offset_of(RecordHead* record) { return static_cast<uint32_t>(reinterpret_cast<uint8_t*>(record) - pool); }

EntryKind kind_of_type(unsigned char type) {
  switch (type) {
    case DT_REG: return EntryKind::kFile;
    case DT_DIR: return EntryKind::kDirectory;
    case DT_LNK: return EntryKind::kLink;
    case DT_UNKNOWN: return EntryKind::kUnknown;
    default: return EntryKind::kOther;
  }
}

// path[0..length) joined with name (either may be empty) into out; false when too long.
bool join(char* out, const char* path, size_t length, const char* name, size_t name_length) {
  if (length + 1 + name_length >= kPathCapacity) return false;
  memcpy(out, path, length);
  if (length > 0 && name_length > 0 && path[length - 1] != '/') out[length++] = '/';
  if (length == 0 && name_length == 0) out[length++] = '.';
  memcpy(out + length, name, name_length);
  out[length + name_length] = 0;
  return true;
}

int open_folder(const char* path, size_t length) {
  char terminated[kPathCapacity];
  if (!join(terminated, path, length, "", 0)) return -1;
  listing_got = listing_at = 0;
  return open(terminated, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The next entry of the open folder, "." and ".." left out; nullptr at the end.
const LinuxDirent64* next_entry(int fd) {
  for (;;) {
    if (listing_at >= listing_got) {
      listing_got = syscall(SYS_getdents64, fd, listing_buffer, sizeof listing_buffer);
      listing_at = 0;
      if (listing_got <= 0) return nullptr;
    }
    const LinuxDirent64* entry = reinterpret_cast<const LinuxDirent64*>(listing_buffer + listing_at);
    listing_at += entry->d_reclen;
    const char* n = entry->d_name;
    if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) return entry;
  }
}

// Reads the folder's listing into a new folder record. When it does not fit
// even in an empty cache, only the spellings of name are kept, in a record
// marked unlisted, so the next name there is looked for by reading the folder
// again. kNone when the folder cannot be read.
uint32_t read_folder(const char* path, size_t length, const char* name, size_t name_length) {
  if (pool_used > kPoolBytes / 2 || slots_used > kSlots / 2) forget_all();
  int fd = open_folder(path, length);
  if (fd < 0) return kNone;
  uint32_t folder;
  for (const char* only = nullptr;; only = name) {
    folder = add_record(kFolderRecord, only ? kUnlisted : kListed, path, length);
    while (folder != kNone) {
      const LinuxDirent64* entry = next_entry(fd);
      if (entry == nullptr) break;
      size_t entry_length = strlen(entry->d_name);
      if (only && (entry_length != name_length || !same_ignoring_case(entry->d_name, name, name_length))) continue;
      if (add_record(folder, static_cast<uint8_t>(kind_of_type(entry->d_type)), entry->d_name, entry_length) == kNone)
        folder = kNone;
    }
    if (folder != kNone || only) break;
    forget_all();
    lseek(fd, 0, SEEK_SET);
    listing_got = listing_at = 0;
  }
  close(fd);
  return folder;
}

}  // namespace

EntryKind find_in_directory(const char* directory, size_t directory_length, char* name, size_t length) {
  if (length > 255) return EntryKind::kMissing;  // longer than any name a folder can hold
  RecordHead* known = find_record(kFolderRecord, directory, directory_length, true);
  uint32_t folder = known != nullptr && known->kind == kListed
                        ? offset_of(known)
                        : read_folder(directory, directory_length, name, length);
  if (folder == kNone) {
    // A folder that may be entered but not read: only the exact spelling is found.
    char path[kPathCapacity];
    struct stat status;
    if (!join(path, directory, directory_length, name, length) || lstat(path, &status) != 0)
      return EntryKind::kMissing;
    return S_ISDIR(status.st_mode) ? EntryKind::kDirectory : EntryKind::kUnknown;
  }
  RecordHead* record = find_record(folder, name, length, false);
  if (record == nullptr) return EntryKind::kMissing;
  memcpy(name, bytes_of(record), length);
  return static_cast<EntryKind>(record->kind);
}

void note_made(const char* directory, size_t directory_length, const char* name, size_t length,
               EntryKind kind) {
  RecordHead* folder = find_record(kFolderRecord, directory, directory_length, true);
  if (folder != nullptr && folder->kind == kListed) {
    uint32_t owner = offset_of(folder);
    if (RecordHead* same = find_record(owner, name, length, true)) {
      same->kind = static_cast<uint8_t>(kind);
    } else if (add_record(owner, static_cast<uint8_t>(kind), name, length) == kNone) {
      forget_all();
      return;
    }
  }
  // A folder just made is empty: its listing needs no reading.
  char path[kPathCapacity];
  if (kind != EntryKind::kDirectory || !join(path, directory, directory_length, name, length)) return;
  size_t path_length = strlen(path);
  if (find_record(kFolderRecord, path, path_length, true) == nullptr &&
      add_record(kFolderRecord, kListed, path, path_length) == kNone)
    forget_all();
}

void forget_directories() { forget_all(); }

}  // namespace ruvedi::platform
