// The listings behind the look-up of names without regard to letter case:
// every name of every folder read, in one static pool of records, found
// through one hash index keyed by the folder and the name with A-Z folded to
// a-z. Nothing is allocated and nothing is forgotten during a run, so a folder
// left and entered again is not read again, and each look-up costs the same
// however many names the folder holds.
//
// Record: 0 the ID of the folder that holds the name (4 bytes)  4 flags
//         5 length  6 the name's bytes.
// A record is also the ID of the folder it names: its flags say whether that
// folder's names are here (kListed) or cannot be (kUnlistable). A folder
// reached otherwise gets a record of its own, which names nothing and is in
// no folder (kNoListing), so no look-up finds it.
//
// Bounds: 1 MiB of records (about 60,000 names of 12 bytes) and at most
// 65,536 names, half the index's slots, so that a search stops soon at an
// empty slot. Past them a folder read is given up and names made are no
// longer added to their folder, which from then on is unlistable: its names
// are found under their exact spelling only, by asking the system, and every
// answer stays right.
#include "platform/folder_listings.h"

#include <cstring>

#include "platform/code_placement.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

constexpr uint32_t kPoolBytes = 1 << 20;
constexpr int kSlotBits = 17;
constexpr uint32_t kSlots = uint32_t{1} << kSlotBits;
constexpr uint32_t kMaxNames = kSlots / 2;
constexpr uint8_t kListed = 1;
constexpr uint8_t kUnlistable = 2;
constexpr size_t kRecordHead = 6;

// The two largest buffers of the program lie after every other variable
// (code_placement.h): these 1.5 MiB would put the rest out of the aarch64
// code's reach.
RUVEDI_AFTER_OTHER_DATA uint8_t pool[kPoolBytes];
uint32_t pool_used;
RUVEDI_AFTER_OTHER_DATA uint32_t slots[kSlots];  // a record's place plus 1; 0: an empty slot
uint32_t name_count;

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

uint32_t folder_of(uint32_t record) {
  uint32_t folder;
  memcpy(&folder, pool + record, 4);
  return folder;
}

// The first slot to search for a name in a folder (FNV-1a over the ID and the
// folded name). Out of line: one copy costs less than two.
[[gnu::noinline]] uint32_t first_slot(uint32_t folder, const char* name, size_t length) {
  uint32_t hash = folder * 2654435761u;
  for (size_t i = 0; i < length; ++i) hash = (hash ^ fold(static_cast<uint8_t>(name[i]))) * 16777619u;
  return hash >> (32 - kSlotBits);
}

// The folder's names into the pool; false when they cannot be read to the end
// or do not fit. A listing cut short is no listing: a name it misses would
// pass for a missing file.
bool read_listing(uint32_t folder, int descriptor) {
  long got;
  while ((got = sys::read_directory(descriptor, listing_buffer, sizeof listing_buffer)) > 0) {
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const sys::DirectoryRecord*>(listing_buffer + at);
      at += entry->record_length;
      // "." and ".." too: they are never looked up here (folder_walk.cpp).
      if (add_name(folder, entry->name, strlen(entry->name), false) == kNoListing) return false;
    }
  }
  return got == 0;
}

// The record of name in a listed folder: the exact spelling, else the first
// spelling in byte order of those equal without regard to case; kNameMissing.
uint32_t search(uint32_t folder, const char* name, size_t length) {
  uint32_t best = kNameMissing;
  for (uint32_t slot = first_slot(folder, name, length); slots[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
    uint32_t record = slots[slot] - 1;
    const uint8_t* spelling = pool + record + kRecordHead;
    if (folder_of(record) != folder || pool[record + 5] != length || compare(spelling, name, length, true) != 0)
      continue;
    if (compare(spelling, name, length, false) == 0) return record;
    if (best == kNameMissing || compare(spelling, pool + best + kRecordHead, length, false) < 0) best = record;
  }
  return best;
}

}  // namespace

uint32_t add_name(uint32_t folder, const char* name, size_t length, bool made_folder) {
  if (pool_used + kRecordHead + length > kPoolBytes || name_count == kMaxNames) {
    if (folder != kNoListing) pool[folder + 4] = kUnlistable;
    return kNoListing;
  }
  uint32_t record = pool_used;
  memcpy(pool + record, &folder, 4);
  pool[record + 4] = made_folder ? kListed : 0;
  pool[record + 5] = static_cast<uint8_t>(length);
  memcpy(pool + record + kRecordHead, name, length);
  pool_used += static_cast<uint32_t>(kRecordHead + length);
  if (folder != kNoListing) {
    uint32_t slot = first_slot(folder, name, length);
    while (slots[slot] != 0) slot = (slot + 1) & (kSlots - 1);
    slots[slot] = record + 1;
    ++name_count;
  }
  return record;
}

uint32_t find_name(uint32_t folder, int descriptor, char* name, size_t length) {
  if (folder == kNoListing) return kNoListing;
  uint8_t& flags = pool[folder + 4];
  if (!(flags & kListed)) {
    if ((flags & kUnlistable) || !read_listing(folder, descriptor)) {
      flags = kUnlistable;
      return kNoListing;
    }
    flags = kListed;
  }
  uint32_t record = search(folder, name, length);
  if (record != kNameMissing) memcpy(name, pool + record + kRecordHead, length);
  return record;
}

void forget_listings() {
  pool_used = 0;
  name_count = 0;
  memset(slots, 0, sizeof slots);
}

}  // namespace ruvedi::platform
