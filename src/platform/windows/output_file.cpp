// The output file on Windows: a temporary file beside the target, renamed
// over it when complete.
//
// Life of one output: CreateFileW (CREATE_NEW, so nothing existing is ever
// opened), the writes, SetFileTime, CloseHandle, SetFileAttributesW with the
// entry's DOS attributes, then MoveFileExW: with MOVEFILE_REPLACE_EXISTING
// over a file that stood there, without it where nothing stood, so that
// nothing that appeared meanwhile is replaced unasked (the caller applies its
// rules to it: kChanged). A file to be replaced is looked at again first (its
// kind, identity and time), as on POSIX. The temporary file is named
//   .NAME.ruvedi-XXXXXX
// (NAME cut to 230 units, X six letters a-p); every way out but a killed
// process goes through output_discard, which removes it.
//
// Text (odd file types): each line feed is written as a carriage return and
// a line feed, as the DOS program's text mode wrote it; the CRC covers the
// bytes as decoded, before.
//
// The DOS date-time is local time and becomes a moment through the system's
// time zone (local_time.cpp); the file gets it as its last write and last
// access time. The attributes are set before the rename, so that the file
// never stands at its name without them; a read-only temporary file loses
// the attribute again before it is deleted.
#include "platform/output_file.h"

#include "platform/temporary_letters.h"
#include "platform/windows/windows_side.h"

namespace ruvedi::platform {

namespace {

constexpr size_t kLongestName = 255;  // UTF-16 units in a component, as NTFS and FAT hold them
constexpr size_t kMaxNameInTemporary = 230;  // with ".", ".ruvedi-XXXXXX" within 255
constexpr size_t kTextBufferSize = 32 * 1024;  // twice a masked block, each byte at most two

// Every variable starts as zero (none of them takes room in the file): no
// output is a null handle, and no attributes to set is the flag clear.
HANDLE output;
wchar_t target_name[windows::kWidePathCapacity];
wchar_t temporary_name[windows::kWidePathCapacity];  // empty when there is no temporary file
bool as_text;
uint16_t dos_attributes;
bool sets_attributes;
uint8_t text_buffer[kTextBufferSize];
uint32_t name_seed;

bool write_all(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    DWORD done = 0;
    if (!WriteFile(output, bytes, static_cast<DWORD>(count), &done, nullptr) || done == 0) return false;
    bytes += done;
    count -= done;
  }
  return true;
}

}  // namespace

bool output_refused(const PathStatus& target) {
  EntryKind kind = target.kind;
  if (kind == EntryKind::kFile) return !(target.permissions & 0200);
  return kind != EntryKind::kLink && kind < EntryKind::kFolderMissing;
}

namespace {

// The system's attributes for the entry's DOS attributes (0: none set).
DWORD attributes_to_set() { return dos_attributes ? dos_attributes : FILE_ATTRIBUTE_NORMAL; }

}  // namespace

void output_dos_conventions(bool text, uint16_t attributes) {
  as_text = text;
  dos_attributes = attributes;
  sets_attributes = attributes != kSystemAttributes;
}

// The permission bits of a record are not used: Windows keeps none.
bool output_open(const char* dos_path, const PathStatus& target, ReadOnly, int) {
  size_t trusted;
  wchar_t* path = windows::wide_path_of(dos_path, &trusted);
  if (path == nullptr || output_refused(target) || !windows::folders_are_plain(path, trusted)) return false;
  size_t length = 0;
  while (path[length]) ++length;
  // The name begins after the last separator, or after a drive ("A:NAME").
  size_t name_start = length;
  size_t drive = length >= 2 && path[1] == ':' ? 2 : 0;
  while (name_start > drive && path[name_start - 1] != '\\') --name_start;
  size_t name_length = length - name_start;
  if (name_length == 0 || name_length > kLongestName) return false;
  for (size_t i = 0; i <= length; ++i) target_name[i] = path[i];
  // The temporary file: ".", the name (cut), ".ruvedi-", six letters.
  wchar_t* at = temporary_name;
  for (size_t i = 0; i < name_start; ++i) *at++ = path[i];
  *at++ = '.';
  for (size_t i = 0; i < name_length && i < kMaxNameInTemporary; ++i) *at++ = path[name_start + i];
  for (const char* mark = ".ruvedi-"; *mark; ++mark) *at++ = static_cast<wchar_t>(*mark);
  for (int attempt = 0; attempt < 100; ++attempt) {
    put_temporary_letters(at, name_seed);
    output = CreateFileW(temporary_name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    if (output != INVALID_HANDLE_VALUE) return true;
    output = nullptr;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  temporary_name[0] = 0;
  return false;
}

bool output_is_open() { return output != nullptr; }

bool output_write(const uint8_t* bytes, size_t count, uint8_t keep_bits) {
  if (keep_bits == 0xFF && !as_text) return write_all(bytes, count);
  while (count > 0) {
    size_t made = 0;
    for (; count > 0 && made + 2 <= kTextBufferSize; --count) {
      uint8_t byte = *bytes++ & keep_bits;
      if (as_text && byte == '\n') text_buffer[made++] = '\r';
      text_buffer[made++] = byte;
    }
    if (!write_all(text_buffer, made)) return false;
  }
  return true;
}

OutputEnd output_finish(int64_t modification_time, PathStatus& target, uint32_t nanoseconds) {
  // A failure to set the date-time or the attributes is not reported, as on DOS.
  FILETIME time = windows::file_time_of(modification_time, nanoseconds);
  if (output != nullptr) SetFileTime(output, nullptr, &time, &time);
  bool replacing = target.kind != EntryKind::kMissing && target.kind != EntryKind::kFolderMissing;
  if (replacing) {
    PathStatus before = target;
    windows::status_of(target_name, &target);
    if (!unchanged(target, before)) return OutputEnd::kChanged;
    if (output_refused(target)) {  // made read-only meanwhile
      output_discard();
      return OutputEnd::kNotReplaced;
    }
  }
  if (output != nullptr) {
    bool closed = CloseHandle(output);
    output = nullptr;
    if (!closed) return OutputEnd::kWriteFailed;
  }
  if (sets_attributes) SetFileAttributesW(temporary_name, attributes_to_set());
  if (!MoveFileExW(temporary_name, target_name, replacing ? MOVEFILE_REPLACE_EXISTING : 0)) {
    // Something appeared where nothing stood: the caller's rules decide. A
    // name that the system says is taken but shows nothing is refused, so
    // that this cannot go round for ever.
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      windows::status_of(target_name, &target);
      if (target.kind != EntryKind::kMissing && target.kind != EntryKind::kFolderMissing) return OutputEnd::kChanged;
    }
    output_discard();
    return OutputEnd::kNotReplaced;
  }
  temporary_name[0] = 0;
  return OutputEnd::kReplaced;
}

void output_discard() {
  if (output != nullptr) CloseHandle(output);
  output = nullptr;
  if (temporary_name[0] != 0) {
    SetFileAttributesW(temporary_name, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(temporary_name);
  }
  temporary_name[0] = 0;
}

}  // namespace ruvedi::platform
