// The output file as a temporary file renamed over its target.
//
// Life of one output, in system calls, for a new file in a folder the program
// already knows: open (O_CREAT|O_EXCL|O_NOFOLLOW, so nothing existing is ever
// opened, a link included), the writes, futimens, at most one fchmod, close,
// rename. Each write reaches the file before output_write returns, so a full
// disk shows after the progress display of the bytes that did not fit, never
// after a later one or the verdict. The temporary file sits beside the target as
//   .NAME.ruvedi-XXXXXX
// (NAME cut to 230 bytes, X six letters a-p), so that a run killed
// outright leaves one file whose name says what it is. Every other way out
// goes through output_discard, which removes it.
//
// Permissions: a new file gets what the system gives (0666 less the umask);
// a replaced file keeps the permissions of the file it replaces. Then the
// DOS read-only attribute, when the entry has one, clears every write
// permission or gives the owner write permission back. The mode is passed to
// open, so the fchmod is needed only when the umask takes away a bit that
// must stay.
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/directory_cache.h"
#include "platform/dos_path.h"
#include "platform/files.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

constexpr size_t kMaskBufferSize = 32 * 1024;  // a decoder window's masked copy in one write
constexpr size_t kLongestName = 255;  // NAME_MAX: the longest component a Linux file system holds
constexpr size_t kMaxNameInTemporary = 230;  // with ".", ".ruvedi-XXXXXX" within 255 bytes
constexpr char kTemporaryMark[] = ".ruvedi-";

int output_fd = -1;
char target_path[kHostPathCapacity];
char temporary_path[kHostPathCapacity + 32];  // empty when there is no temporary file
unsigned final_mode;
bool mode_needs_setting;
uint8_t mask_buffer[kMaskBufferSize];
uint32_t name_seed;

unsigned current_umask() {
  static unsigned mask = ~0u;
  if (mask == ~0u) {
    mask = sys::set_umask(0);
    sys::set_umask(mask);
  }
  return mask;
}

// Six letters for the temporary name. O_EXCL, not these, keeps the name from
// meeting an existing file; they only make a second try rare: they come from
// where the stack lies (which differs from run to run) and a count.
void put_letters(char* at) {
  int on_the_stack;
  name_seed = name_seed * 2654435761u + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&on_the_stack)) + 1;
  uint32_t value = name_seed;
  for (int i = 0; i < 6; ++i) {
    at[i] = static_cast<char>('a' + (value & 15));
    value >>= 5;
  }
  at[6] = 0;
}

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

// True when the system can hold every component of the host path and the
// last one is there (no trailing '/', not empty). The temporary file's name
// is cut short and would be made all the same: without this check such an
// entry would be decoded in full only to fail at the rename.
bool is_holdable(const char* host_path) {
  size_t length = 0;
  for (const char* p = host_path;; ++p) {
    if (*p != '/' && *p != 0) {
      ++length;
      continue;
    }
    if (length > kLongestName) return false;
    if (*p == 0) return length != 0;
    length = 0;
  }
}

// Creates the temporary file beside the target with the given mode.
bool create_temporary(unsigned mode) {
  const char* slash = strrchr(target_path, '/');
  size_t leaf = slash ? static_cast<size_t>(slash - target_path) + 1 : 0;
  size_t name_length = strlen(target_path + leaf);
  if (name_length > kMaxNameInTemporary) name_length = kMaxNameInTemporary;
  memcpy(temporary_path, target_path, leaf);
  char* at = temporary_path + leaf;
  *at++ = '.';
  memcpy(at, target_path + leaf, name_length);
  at += name_length;
  memcpy(at, kTemporaryMark, sizeof kTemporaryMark - 1);
  at += sizeof kTemporaryMark - 1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    put_letters(at);
    output_fd = sys::open(temporary_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (output_fd >= 0) return true;
    if (output_fd != -EEXIST) break;
  }
  temporary_path[0] = 0;
  return false;
}

}  // namespace

bool output_open(const char* dos_path, const PathStatus& target, ReadOnly read_only) {
  if (!to_host_path(dos_path, target_path, kHostPathCapacity) || !is_holdable(target_path)) return false;
  // Only a missing file, a file or a link is replaced: a folder, FIFO,
  // socket or device is never opened.
  if (target.kind == EntryKind::kDirectory || target.kind == EntryKind::kOther) return false;
  unsigned mask = current_umask();
  unsigned mode = 0666 & ~mask;
  if (target.kind == EntryKind::kFile) {
    // DOS refuses to open a read-only file; so does this program, also for
    // root, whom the system would let write anything.
    if (!(target.permissions & S_IWUSR)) return false;
    mode = target.permissions;
  }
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

OutputEnd output_finish(int64_t modification_time) {
  // A failure to set the date-time or the mode is not reported, as on DOS.
  sys::set_file_time(output_fd, modification_time);
  if (mode_needs_setting) sys::change_descriptor_mode(output_fd, final_mode);
  int closed = sys::close(output_fd);
  output_fd = -1;
  if (closed != 0) return OutputEnd::kWriteFailed;

  if (sys::rename(temporary_path, target_path) != 0) {
    output_discard();
    return OutputEnd::kNotReplaced;
  }
  temporary_path[0] = 0;
  note_made(target_path, EntryKind::kFile);
  return OutputEnd::kReplaced;
}

void output_discard() {
  if (output_fd >= 0) sys::close(output_fd);
  output_fd = -1;
  if (temporary_path[0] != 0) sys::unlink(temporary_path);
  temporary_path[0] = 0;
}

}  // namespace ruvedi::platform
