// File services on POSIX for a program that thinks in DOS terms. Every path
// arrives in DOS spelling and is walked to its last component by descriptor
// (folder_walk.h): drive dropped, '\' between components, names matched
// without regard to letter case.
//
// The only DOS attribute with a POSIX counterpart is read-only: a file whose
// owner may not write it is read-only (see output_file.cpp for how it is set).
// Times are the host's, seconds since the epoch: the DOS date-time is the
// archive's business (archive/dos_date_time.h).
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/code_placement.h"
#include "platform/folder_listings.h"
#include "platform/folder_walk.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

static_assert(static_cast<int>(EntryKind::kOther) == DT_FIFO && static_cast<int>(EntryKind::kDirectory) == DT_DIR &&
                  static_cast<int>(EntryKind::kFile) == DT_REG && static_cast<int>(EntryKind::kLink) == DT_LNK,
              "a kind is the file type bits of a mode, shifted, as a folder listing gives it");

namespace {

uint32_t user = ~0u;  // asked once
unsigned mask = ~0u;

}  // namespace

uint32_t running_user() {
  if (user == ~0u) user = sys::effective_user();
  return user;
}

unsigned creation_mask() {
  if (mask == ~0u) {
    mask = sys::set_umask(0);
    sys::set_umask(mask);
  }
  return mask;
}

void status_in(int folder, const char* name, PathStatus* status) {
  *status = {EntryKind::kMissing, 0, 0, 0, 0, 0};
  sys::FileStatus info;
  if (sys::status_at(folder, name, &info, AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH) != 0) return;
  status->kind = static_cast<EntryKind>((info.mode & S_IFMT) >> 12);
  status->owner = info.owner;
  status->inode = info.inode;
  if (S_ISREG(info.mode)) {
    status->modification_time = info.modification_time;
    status->modification_nanoseconds = info.modification_nanoseconds;
    status->permissions = info.mode & 0777;
  }
}

void query_path(const char* dos_path, PathStatus* status) {
  const Leaf* leaf = walk_to_leaf(dos_path);
  *status = {leaf ? EntryKind::kMissing : EntryKind::kFolderMissing, 0, 0, 0, 0, 0};
  // The listing says whether anything is there; only the system says more.
  if (leaf && leaf->record != kNameMissing) status_in(leaf->folder, leaf->name, status);
}

FolderCheck check_folder(const char* dos_path) {
  const Leaf* leaf = walk_to_leaf(dos_path);
  return leaf ? enter_leaf(leaf->record, false) : FolderCheck::kNotFolder;
}

bool make_directory(const char* dos_path, unsigned mode) {
  const Leaf* leaf = walk_to_leaf(dos_path);
  if (leaf == nullptr || leaf->length > 255) return false;
  int made = sys::make_directory_at(leaf->folder, leaf->name, mode);  // the umask decides the rest
  if (made != 0 && made != -EEXIST) return false;
  // A new folder is known to be empty. One made meanwhile by someone else is
  // entered only as the walk would enter it.
  uint32_t record = kNoListing;
  if (made == 0) record = add_name(leaf->record == kNameMissing ? leaf->listing : kNoListing, leaf->name, leaf->length, true);
  return enter_leaf(record, made == 0) == FolderCheck::kFolder;
}

RUVEDI_AFTER_REGION [[gnu::noinline]] void set_folder_attributes(const char* dos_path, unsigned mode, int64_t seconds,
                                               uint32_t nanoseconds) {
  const Leaf* leaf = walk_to_leaf(dos_path);
  // Never the destination itself (an entry named ".", or "SUB\." for SUB):
  // the archive's folders lie below it.
  if (leaf == nullptr || (leaf->name[0] == '.' && leaf->name[1] == 0)) return;
  int folder = sys::open_at(leaf->folder, leaf->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
  if (folder < 0) return;
  sys::change_descriptor_mode(folder, mode & ~creation_mask());
  sys::set_times(folder, nullptr, seconds, nanoseconds);
  sys::close(folder);
}

}  // namespace ruvedi::platform
