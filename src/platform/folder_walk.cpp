// The walk: a stack of the folders of the path walked last, each open (its
// descriptor opened with openat from the one below it) with the ID of its
// listing. A path whose folders begin like the stack's costs nothing for
// those: an entry in the same folder as the one before costs no system call
// and no folder read. Where the path differs, the levels above are closed and
// the rest is walked from there.
//
// The bottom level is the current folder, opened once. A path that starts
// with a separator starts with an empty component, which there is the root.
//
// Bounds: a level per component of a path of up to 511 characters (so at most
// 512 levels, with empty components), every one kept open, which takes as
// many descriptors, within the system's usual limit of 1,024. A descriptor the
// system refuses ends the walk there: the folder counts as one that is not
// there to enter, and its entry fails ("Can't make directory").
//
// A link met where links are not followed is opened as a path only (O_PATH),
// its owner read from that very link and its target read from it, so it
// cannot be swapped between the check and the use; then the target is opened
// from the folder that holds the link, as the kernel would.
#include "platform/folder_walk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/code_placement.h"
#include "platform/folder_listings.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

constexpr size_t kPathCapacity = 512;
// One level per component at most, empty ones included, and the current folder.
constexpr size_t kMaxLevels = kPathCapacity + 1;
constexpr size_t kLongestName = 255;  // NAME_MAX: the longest component a Linux file system holds

struct Level {
  int descriptor;
  uint32_t listing;
  size_t end;  // where its component ends in the path (at the separator after it)
};
Level levels[kMaxLevels];
int depth;
char walked[kPathCapacity + 1];  // the path of the deepest level, its separator included
size_t walked_length;
size_t followed_length;
bool no_link_followed;
size_t leaf_end;
char link_target[4096];
Leaf leaf;

bool is_separator(char c) { return c == '\\' || c == '/'; }

void pop_to(int kept) {
  while (depth > kept) sys::close(levels[--depth].descriptor);
}

void push(int descriptor, uint32_t listing, size_t end) {
  levels[depth++] = {descriptor, listing, end};
  walked[end] = '\\';
  walked_length = end + 1;
}

// Opens name in folder as a folder. A folder that may be entered but not read
// is opened as a path, so the calls made in it still work (its names are then
// found under their exact spelling only).
int open_folder(int folder, const char* name, bool follow) {
  int no_follow = follow ? 0 : O_NOFOLLOW;
  int descriptor = sys::open_at(folder, name, O_RDONLY | O_DIRECTORY | no_follow, 0);
  if (descriptor == -EACCES) descriptor = sys::open_at(folder, name, O_PATH | O_DIRECTORY | no_follow, 0);
  // With O_NOFOLLOW a link is no folder: ENOTDIR (ELOOP where the kernel
  // looks at the link before O_DIRECTORY).
  if (follow || (descriptor != -ENOTDIR && descriptor != -ELOOP)) return descriptor;
  int link = sys::open_at(folder, name, O_PATH | O_NOFOLLOW, 0);
  PathStatus status;
  status_in(link, "", &status);  // missing when link is no descriptor
  long length = -1;
  if (status.kind == EntryKind::kLink && !no_link_followed && (status.owner == 0 || status.owner == running_user()))
    length = sys::read_link_at(link, "", link_target, sizeof link_target);
  sys::close(link);
  if (length <= 0 || length == sizeof link_target) return -ENOTDIR;
  link_target[length] = 0;
  return open_folder(folder, link_target, true);
}

// Looks the component name[0..length) up in the deepest level: leaf.name
// gets its spelling.
uint32_t look_up(const char* name, size_t length) {
  leaf.length = length;
  if (length > kLongestName) return kNameMissing;
  memcpy(leaf.name, name, length);
  leaf.name[length] = 0;
  // "", "." and "..": the system's own; an empty component is the folder
  // itself, or the root at the start of the path.
  if (length == 0) {
    leaf.name[0] = depth == 1 && *name != 0 ? '/' : '.';
    leaf.name[1] = 0;
    return kNoListing;
  }
  if (length <= 2 && name[0] == '.' && name[length - 1] == '.') return kNoListing;
  const Level& top = levels[depth - 1];
  return find_name(top.listing, top.descriptor, leaf.name, length);
}

FolderCheck enter(uint32_t record, bool follow) {
  if (record == kNameMissing) return FolderCheck::kMissing;
  int descriptor = open_folder(levels[depth - 1].descriptor, leaf.name, follow);
  if (descriptor == -ENOENT) return FolderCheck::kMissing;
  if (descriptor < 0) return FolderCheck::kNotFolder;
  push(descriptor, record < kNameMissing ? record : add_name(kNoListing, "", 0, false), leaf_end);
  return FolderCheck::kFolder;
}

}  // namespace

const Leaf* walk_to_leaf(const char* path) {
  size_t length = strlen(path);
  if (length >= kPathCapacity) return nullptr;
  size_t start = (path[0] != 0 && path[1] == ':') ? 2 : 0;
  size_t leaf_start = length;
  while (leaf_start > start && !is_separator(path[leaf_start - 1])) --leaf_start;

  // Kept: the folders whose component and the separator after it are the same.
  size_t common = 0;
  while (common < walked_length && common < leaf_start && walked[common] == path[common]) ++common;
  int kept = 1;
  while (kept < depth && levels[kept].end < common) ++kept;
  pop_to(kept);
  memcpy(walked, path, leaf_start);
  if (depth == 0) {
    int descriptor = open_folder(sys::kCurrentFolder, ".", true);
    if (descriptor < 0) return nullptr;
    levels[depth++] = {descriptor, add_name(kNoListing, "", 0, false), 0};
  }
  for (size_t at = depth == 1 ? start : levels[depth - 1].end + 1; at < leaf_start;) {
    size_t end = at;
    while (!is_separator(path[end])) ++end;
    leaf_end = end;
    if (enter(look_up(path + at, end - at), end <= followed_length) != FolderCheck::kFolder) return nullptr;
    at = end + 1;
  }
  leaf_end = length;
  const Level& top = levels[depth - 1];
  leaf.folder = top.descriptor;
  leaf.listing = top.listing;
  leaf.record = look_up(path + leaf_start, length - leaf_start);
  return &leaf;
}

FolderCheck enter_leaf(uint32_t record, bool made) {
  return enter(record, !made && leaf_end <= followed_length);
}

RUVEDI_AFTER_REGION bool enter_folder(const char* dos_path) {
  // The folder is the leaf's: the destination ends with its separator.
  const Leaf* leaf = walk_to_leaf(dos_path);
  return leaf != nullptr && sys::change_folder(leaf->folder) == 0;
}

void follow_links_within(size_t length) { followed_length = length; }

void stop_following_links() { no_link_followed = true; }

void forget_folders() {
  no_link_followed = false;
  pop_to(0);
  walked_length = 0;
  forget_listings();
}

}  // namespace ruvedi::platform
