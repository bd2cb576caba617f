// File services on Windows. Paths are native: a DOS path of the program is a
// Windows path already, and only its spelling changes, to UTF-16
// (names.cpp). Windows finds names without regard to letter case itself.
//
// What stands at a path is asked of the file opened without any access and
// without following a reparse point (CreateFileW with
// FILE_FLAG_OPEN_REPARSE_POINT), whose information gives its kind, its
// modification time and its identity (volume and file index, the inode's
// counterpart): a file swapped for another while its data was decoded is
// told apart from the one looked at (output_file.cpp). A file without the
// read-only attribute has the permissions 0666, one with it 0444, which is
// what output_file.cpp asks of them.
//
// Folders below the destination are entered only when they are plain
// folders: a junction, a symbolic link or any other reparse point on the way
// is no folder to the program (folders_are_plain), as a link of another user
// is not on POSIX. Unlike the POSIX side, which holds each folder open while
// it works in it, this side names every file by its whole path: a folder
// that another user swaps for a junction between the look and the use is not
// seen; in a folder that only its user may change, nobody can.
#include "platform/files.h"
#include "platform/folder_walk.h"

#include "platform/windows/windows_side.h"

namespace ruvedi::platform {

namespace {

wchar_t wide_path[windows::kWidePathCapacity];
size_t trusted_length;  // of the DOS path: the destination (follow_links_within)

// The kind of an entry of the given attributes.
EntryKind kind_of(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
  return EntryKind::kFile;
}

FolderCheck check_wide_folder(wchar_t* path, size_t trusted) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FolderCheck::kMissing
                                                                          : FolderCheck::kNotFolder;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || !windows::folders_are_plain(path, trusted)) return FolderCheck::kNotFolder;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && path[trusted] != 0) return FolderCheck::kNotFolder;
  return FolderCheck::kFolder;
}

}  // namespace

wchar_t* windows::wide_path_of(const char* dos_path, size_t* trusted) {
  size_t used = 0;
  size_t length = 0;
  while (dos_path[length]) ++length;
  size_t first = trusted_length < length ? trusted_length : length;
  if (!append_wide(wide_path, &used, dos_path, first)) return nullptr;
  *trusted = used;
  if (!append_wide(wide_path, &used, dos_path + first, length - first)) return nullptr;
  return wide_path;
}

bool windows::folders_are_plain(wchar_t* path, size_t trusted) {
  for (size_t at = trusted; path[at]; ++at) {
    if (path[at] != '\\' || at == 0) continue;
    path[at] = 0;
    DWORD attributes = GetFileAttributesW(path);
    path[at] = '\\';
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // nothing beyond a missing folder
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
  }
  return true;
}

void windows::status_of(const wchar_t* path, PathStatus* status) {
  *status = {EntryKind::kMissing, 0, 0, 0, 0, 0};
  HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  BY_HANDLE_FILE_INFORMATION information;
  if (file == INVALID_HANDLE_VALUE) {
    // A name the system cannot hold is missing: making it fails later.
    DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) status->kind = EntryKind::kFolderMissing;
    else if (error != ERROR_FILE_NOT_FOUND && error != ERROR_INVALID_NAME) status->kind = EntryKind::kOther;
    return;
  }
  bool known = GetFileInformationByHandle(file, &information);
  CloseHandle(file);
  if (!known) {
    status->kind = EntryKind::kOther;
    return;
  }
  status->kind = kind_of(information.dwFileAttributes);
  status->inode = (uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow) ^
                  (uint64_t{information.dwVolumeSerialNumber} << 40);
  if (status->kind == EntryKind::kFile) {
    status->modification_time = windows::unix_seconds_of(information.ftLastWriteTime);
    status->modification_nanoseconds = windows::nanoseconds_of(information.ftLastWriteTime);
    status->permissions = information.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
  }
}

void query_path(const char* dos_path, PathStatus* status) {
  *status = {EntryKind::kFolderMissing, 0, 0, 0, 0, 0};
  size_t trusted;
  wchar_t* path = windows::wide_path_of(dos_path, &trusted);
  if (path == nullptr) status->kind = EntryKind::kMissing;  // too long: making it fails
  else if (windows::folders_are_plain(path, trusted)) windows::status_of(path, status);
}

FolderCheck check_folder(const char* dos_path) {
  size_t trusted;
  wchar_t* path = windows::wide_path_of(dos_path, &trusted);
  return path ? check_wide_folder(path, trusted) : FolderCheck::kNotFolder;
}

// Windows keeps no permission bits: the mode is not used.
bool make_directory(const char* dos_path, unsigned) {
  size_t trusted;
  wchar_t* path = windows::wide_path_of(dos_path, &trusted);
  if (path == nullptr || !windows::folders_are_plain(path, trusted)) return false;
  if (!CreateDirectoryW(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  return check_wide_folder(path, trusted) == FolderCheck::kFolder;
}

// The folder is opened as itself, never through a reparse point (a
// junction swapped in for it meanwhile): one is left as it is.
void set_folder_attributes(const char* dos_path, unsigned, int64_t seconds, uint32_t nanoseconds) {
  size_t trusted;
  wchar_t* path = windows::wide_path_of(dos_path, &trusted);
  if (path == nullptr || !windows::folders_are_plain(path, trusted)) return;
  HANDLE folder = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr);
  if (folder == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(folder, &information) &&
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
          FILE_ATTRIBUTE_DIRECTORY) {
    FILETIME time = windows::file_time_of(seconds, nanoseconds);
    SetFileTime(folder, nullptr, &time, &time);
  }
  CloseHandle(folder);
}

bool enter_folder(const char* dos_path) {
  if (*dos_path == 0) return true;
  size_t trusted;
  wchar_t* path = windows::wide_path_of(dos_path, &trusted);
  return path != nullptr && SetCurrentDirectoryW(path);
}

void follow_links_within(size_t length) { trusted_length = length; }

}  // namespace ruvedi::platform
