// The output file as a temporary file renamed over its target.
//
// Life of one output, in system calls, for a new file in a folder the program
// already knows: openat (O_CREAT|O_EXCL|O_NOFOLLOW, so nothing existing is
// ever opened, a link included), the writes, futimens, close, renameat2
// (RENAME_NOREPLACE). Every name is reached from the descriptor of the
// target's folder, which the walk keeps open (folder_walk.h) until the output
// is finished or discarded. Each write reaches the file before output_write
// returns, so a full disk shows after the progress display of the bytes that
// did not fit, never after a later one or the verdict. The temporary file sits
// beside the target as
//   .NAME.ruvedi-XXXXXX
// (NAME cut to 230 bytes, X six letters a-p), so that a run killed
// outright leaves one file whose name says what it is. Every other way out
// goes through output_discard, which removes it.
//
// A file to be replaced is looked at again (fstatat) right before the rename;
// when another file stands there by then, or anything where nothing stood, the
// caller is told (kChanged) and decides again. Between that look and the
// rename only a replacement of the very same name can slip in, which the
// system offers no way to exclude.
//
// A symbolic link (output_link) is made the same way: symlinkat under a
// temporary name beside its target, its time set on it (utimensat, the link
// itself), then renamed into place, so a link there is replaced, never
// followed, and nothing that appeared where nothing stood is replaced.
//
// Permissions: see output_file.h. They are decided by what stood at the path
// when the output was opened; a file that stands there only later (see
// kChanged) never gives the new file its bits. The mode is passed to openat,
// so fchmod is needed only when the umask takes away a bit that must stay.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/code_placement.h"
#include "platform/files.h"
#include "platform/folder_listings.h"
#include "platform/folder_walk.h"
#include "platform/system_calls.h"
#include "platform/temporary_letters.h"

namespace ruvedi::platform {

namespace {

constexpr size_t kMaskBufferSize = 32 * 1024;  // a decoder window's masked copy in one write
constexpr size_t kLongestName = 255;  // NAME_MAX: the longest component a Linux file system holds
constexpr size_t kMaxNameInTemporary = 230;  // with ".", ".ruvedi-XXXXXX" within 255 bytes
constexpr char kTemporaryMark[] = ".ruvedi-";

int output_fd = -1;
int output_folder;        // the descriptor of the target's folder
uint32_t output_listing;  // its listing (folder_listings.h), where the new name is added
char target_name[kLongestName + 1];
size_t target_length;
char temporary_name[kLongestName + 1];  // empty when there is no temporary file
unsigned final_mode;
bool mode_needs_setting;
uint8_t mask_buffer[kMaskBufferSize];
uint32_t name_seed;

bool write_all(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    long done = sys::write(output_fd, bytes, count);
    if (done == -EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    count -= static_cast<size_t>(done);
  }
  return true;
}

// Puts the temporary file in place of a missing target without replacing
// anything that appeared meanwhile: -EEXIST then.
int place_new() {
  int placed = sys::rename_no_replace(output_folder, temporary_name, target_name);
  if (placed == -ENOSYS || placed == -EINVAL) {
    // Before Linux 3.15, or on a file system that cannot: a second name,
    // which never replaces, then the temporary one goes. A file system
    // without hard links leaves only the rename.
    placed = sys::link_at(output_folder, temporary_name, target_name);
    if (placed == 0) {
      sys::unlink_at(output_folder, temporary_name);
    } else if (placed != -EEXIST) {
      placed = sys::rename_at(output_folder, temporary_name, target_name);
    }
  }
  return placed;
}

// Makes the temporary file (a link: link_target set) beside the target with
// the given mode: make_link_at and O_EXCL both refuse an existing name.
bool create_temporary(unsigned mode, const char* link_target = nullptr) {
  size_t name_length = target_length < kMaxNameInTemporary ? target_length : kMaxNameInTemporary;
  char* at = temporary_name;
  *at++ = '.';
  memcpy(at, target_name, name_length);
  at += name_length;
  memcpy(at, kTemporaryMark, sizeof kTemporaryMark - 1);
  at += sizeof kTemporaryMark - 1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    put_temporary_letters(at, name_seed);
    int made;
    if (link_target) {
      made = sys::make_link_at(link_target, output_folder, temporary_name);
    } else {
      made = output_fd = sys::open_at(output_folder, temporary_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    }
    if (made >= 0) return true;
    if (made != -EEXIST) break;
  }
  temporary_name[0] = 0;
  return false;
}

// Takes the folder and name of the path's last component as the output's; a
// name the system cannot hold (too long, empty: a trailing separator) is
// refused here, since the temporary file's name is cut short and would be
// made all the same.
bool take_leaf(const char* dos_path) {
  const Leaf* leaf = walk_to_leaf(dos_path);
  if (leaf == nullptr || leaf->length == 0 || leaf->length > kLongestName) return false;
  output_folder = leaf->folder;
  output_listing = leaf->record == kNameMissing ? leaf->listing : kNoListing;
  target_length = leaf->length;
  memcpy(target_name, leaf->name, target_length + 1);
  return true;
}

}  // namespace

// Only a missing file, a file or a link is replaced: a folder, FIFO, socket
// or device is never opened. DOS refuses to open a read-only file; so does
// this program, also for root, whom the system would let write anything.
bool output_refused(const PathStatus& target) {
  EntryKind kind = target.kind;
  if (kind == EntryKind::kFile) return !(target.permissions & S_IWUSR);
  return kind != EntryKind::kLink && kind < EntryKind::kFolderMissing;
}

bool output_open(const char* dos_path, const PathStatus& target, ReadOnly read_only, int record_mode) {
  // Without this check such an entry would be decoded in full only to fail
  // at the rename.
  if (output_refused(target) || !take_leaf(dos_path)) return false;
  unsigned mask = creation_mask();
  unsigned mode = target.kind == EntryKind::kFile && target.owner == running_user() ? target.permissions : 0666 & ~mask;
  if (record_mode != kNoRecordMode) mode = static_cast<unsigned>(record_mode) & ~mask;
  if (read_only == ReadOnly::kSet) mode &= ~static_cast<unsigned>(S_IWUSR | S_IWGRP | S_IWOTH);
  if (read_only == ReadOnly::kClear) mode |= S_IWUSR;
  final_mode = mode;
  mode_needs_setting = (mode & ~mask) != mode;
  return create_temporary(mode);
}

bool output_is_open() { return output_fd >= 0; }

bool output_write(const uint8_t* bytes, size_t count, uint8_t keep_bits) {
  if (keep_bits == 0xFF) return write_all(bytes, count);
  while (count > 0) {
    size_t chunk = count < kMaskBufferSize ? count : kMaskBufferSize;
    for (size_t i = 0; i < chunk; ++i) mask_buffer[i] = bytes[i] & keep_bits;
    if (!write_all(mask_buffer, chunk)) return false;
    bytes += chunk;
    count -= chunk;
  }
  return true;
}

OutputEnd output_finish(int64_t modification_time, PathStatus& target, uint32_t nanoseconds) {
  // A failure to set the date-time or the mode is not reported, as on DOS.
  if (output_fd >= 0) sys::set_times(output_fd, nullptr, modification_time, nanoseconds);
  bool replacing = target.kind != EntryKind::kMissing && target.kind != EntryKind::kFolderMissing;
  if (replacing) {
    PathStatus before = target;
    status_in(output_folder, target_name, &target);
    if (!unchanged(target, before)) return OutputEnd::kChanged;
    if (output_refused(target)) {  // made read-only meanwhile
      output_discard();
      return OutputEnd::kNotReplaced;
    }
  }
  if (output_fd >= 0) {
    if (mode_needs_setting) sys::change_descriptor_mode(output_fd, final_mode);
    int closed = sys::close(output_fd);
    output_fd = -1;
    if (closed != 0) return OutputEnd::kWriteFailed;
  }
  int placed = replacing ? sys::rename_at(output_folder, temporary_name, target_name) : place_new();
  if (placed == -EEXIST) {
    status_in(output_folder, target_name, &target);
    return OutputEnd::kChanged;
  }
  if (placed != 0) {
    output_discard();
    return OutputEnd::kNotReplaced;
  }
  temporary_name[0] = 0;
  if (output_listing != kNoListing) add_name(output_listing, target_name, target_length, false);
  return OutputEnd::kReplaced;
}

void output_discard() {
  if (output_fd >= 0) sys::close(output_fd);
  output_fd = -1;
  if (temporary_name[0] != 0) sys::unlink_at(output_folder, temporary_name);
  temporary_name[0] = 0;
}

RUVEDI_AFTER_REGION [[gnu::noinline]] bool output_link(const char* dos_path, const char* link_target, bool file_may_go,
                                     int64_t seconds, uint32_t nanoseconds) {
  if (!take_leaf(dos_path)) return false;
  PathStatus there;
  status_in(output_folder, target_name, &there);
  if (output_refused(there) || (there.kind == EntryKind::kFile && !file_may_go)) return false;
  if (!create_temporary(0, link_target)) return false;
  sys::set_times(output_folder, temporary_name, seconds, nanoseconds);
  int placed = there.kind == EntryKind::kMissing ? place_new() : sys::rename_at(output_folder, temporary_name, target_name);
  if (placed != 0) {
    output_discard();
    return false;
  }
  temporary_name[0] = 0;
  if (output_listing != kNoListing) add_name(output_listing, target_name, target_length, false);
  return true;
}

}  // namespace ruvedi::platform
