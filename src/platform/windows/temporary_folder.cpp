// The private folder on Windows: made with CreateDirectoryW in the user's
// temporary folder (GetTempPathW), which fails when anything stands at the
// name already, so a name is never reused and nothing planted there is
// entered. Its safety rests on that and on the temporary folder being the
// user's own, not on an unpredictable name: kernel32 offers no source of
// random bytes, and the name mixes what the process has that differs from
// run to run (the performance counter, the process and thread IDs, the time,
// the address of its stack), which another program may guess.
//
// Removal walks the folder by name (FindFirstFileW), asks each entry for its
// attributes by its name (a listing's need not tell a link: wine's do not),
// enters only plain folders, and removes each entry through a handle on the
// entry itself: a junction or a symbolic link the command left there goes,
// never what it points to. The read-only attribute is cleared first;
// folders are emptied before they are removed.
// The path is used with the "\\?\" prefix, so that a tree deeper than 260
// units is reached too. The folder holds what the command and its programs
// made, nobody else's: a folder swapped for a junction between the look and
// the descent could only be the user's own doing.
#include "platform/temporary_folder.h"

#include <cerrno>

#include "platform/windows/windows_side.h"

namespace ruvedi::platform {

namespace {

constexpr size_t kPathUnits = 32768;
char parent_bytes[(MAX_PATH + 1) * 3];
wchar_t folder_path[kPathUnits];  // "\\?\" and the folder's path while it exists
size_t parent_end;  // where the folder's own name begins in folder_path
size_t folder_end;
constexpr size_t kPrefix = 4;
uint64_t random[2];

uint64_t scrambled(uint64_t value) {
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
  return value ^ (value >> 31);
}

// Wine (8 at least) follows a host's symbolic link even through a handle
// opened not to, so that removing the link there removes what it points to:
// under wine (whose ntdll has wine_get_version) a reparse point is left where
// it is, and the folder with it ("Can't remove").
bool under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Removes the entry itself, which its name said had these attributes (a
// folder must be empty), through a handle opened on it without following a
// reparse point. Only when the handle agrees that it is, or is not, a reparse
// point: a system that followed the link all the same (wine does) would have
// the handle on what it points to, which stays. The read-only attribute is
// cleared first, on the same handle.
void remove_entry(const wchar_t* path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && under_wine()) return;
  HANDLE entry = CreateFileW(path, DELETE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileInformationByHandle(entry, &information) &&
      !((information.dwFileAttributes ^ attributes) & FILE_ATTRIBUTE_REPARSE_POINT)) {
    FILE_BASIC_INFO basic = {};  // times of 0 are left as they are
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
      SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic);
    FILE_DISPOSITION_INFO disposition = {TRUE};
    SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition);
  }
  CloseHandle(entry);
}

// Where the path used for the removal begins in folder_path: at "\\?\"
// before a full path with a drive (any other form is not read as a path
// after it).
size_t path_start() { return folder_path[kPrefix + 1] == ':' && folder_path[kPrefix + 2] == '\\' ? 0 : kPrefix; }

// Empties the folder at folder_path[0..end).
void empty_folder(size_t end) {
  if (end + 3 >= kPathUnits) return;
  folder_path[end] = '\\';
  folder_path[end + 1] = '*';
  folder_path[end + 2] = 0;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(folder_path + path_start(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const wchar_t* name = found.cFileName;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    size_t at = end + 1;
    while (*name && at + 1 < kPathUnits) folder_path[at++] = *name++;
    folder_path[at] = 0;
    if (*name) continue;  // too deep to name
    DWORD attributes = GetFileAttributesW(folder_path + path_start());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY)
      empty_folder(at);
    remove_entry(folder_path + path_start(), attributes);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  folder_path[end] = 0;
}

}  // namespace

const char* temporary_parent() {
  wchar_t path[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, path);
  if (length == 0 || length > MAX_PATH) return ".";
  if (path[length - 1] == '\\') --length;  // "C:\" becomes "C:", and the name goes after a '\'
  int bytes = WideCharToMultiByte(CP_UTF8, 0, path, static_cast<int>(length), parent_bytes, sizeof parent_bytes - 1,
                                  nullptr, nullptr);
  parent_bytes[bytes] = 0;
  return parent_bytes;
}

const uint8_t* random_bytes() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  uint64_t ids = uint64_t{GetCurrentProcessId()} << 32 | GetCurrentThreadId();
  uint64_t time = uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime;
  random[0] = scrambled(static_cast<uint64_t>(counter.QuadPart) ^ scrambled(ids));
  random[1] = scrambled(time ^ scrambled(reinterpret_cast<uintptr_t>(&counter) ^ random[0]));
  return reinterpret_cast<const uint8_t*>(random);
}

int make_private_folder(const char* parent, const char* name) {
  for (size_t i = 0; i < kPrefix; ++i) folder_path[i] = L"\\\\?\\"[i];
  size_t used = kPrefix;
  size_t parent_length = 0;
  while (parent[parent_length]) ++parent_length;
  if (!windows::append_wide(folder_path, &used, parent, parent_length) || used + 2 >= windows::kWidePathCapacity)
    return -ENAMETOOLONG;
  folder_path[used++] = '\\';
  parent_end = used;
  size_t name_length = 0;
  while (name[name_length]) ++name_length;
  if (!windows::append_wide(folder_path, &used, name, name_length)) return -ENAMETOOLONG;
  folder_end = used;
  const wchar_t* path = folder_path + kPrefix;
  if (!CreateDirectoryW(path, nullptr)) {
    folder_end = 0;
    return GetLastError() == ERROR_ALREADY_EXISTS ? -EEXIST : -EACCES;
  }
  if (!SetCurrentDirectoryW(path)) return -EACCES;  // the exit removes the folder
  return 0;
}

bool remove_private_folder() {
  if (folder_end == 0) return true;
  // Out of it first: a folder that is a process's current one stays.
  wchar_t first = folder_path[parent_end];
  folder_path[parent_end] = 0;
  SetCurrentDirectoryW(folder_path + kPrefix);
  folder_path[parent_end] = first;
  const wchar_t* path = folder_path + path_start();
  empty_folder(folder_end);
  remove_entry(path, GetFileAttributesW(path));
  folder_end = 0;
  return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace ruvedi::platform
