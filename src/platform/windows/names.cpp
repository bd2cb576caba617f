// The program's names in UTF-16 for the W calls. ruvedi-pack stores names in
// UTF-8, and so does the command line once start.cpp has turned it; archives
// of older writers hold names in the OEM code page of the machine that packed
// them, which is not valid UTF-8 as soon as it holds a letter beyond ASCII.
// Each component is judged alone, so that a destination typed on the command
// line and a stored name from such an archive both come out right.
#include "platform/windows/windows_side.h"

namespace ruvedi::platform::windows {

int to_wide(const char* text, int length, wchar_t* wide, int room) {
  int made = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, wide, room);
  return made ? made : MultiByteToWideChar(CP_OEMCP, 0, text, length, wide, room);
}

bool append_wide(wchar_t* wide, size_t* used, const char* text, size_t length) {
  size_t at = *used;
  for (size_t start = 0; start < length;) {
    size_t end = start;
    while (end < length && text[end] != '\\' && text[end] != '/') ++end;
    if (end > start) {
      int room = static_cast<int>(kWidePathCapacity - 1 - at);
      int count = static_cast<int>(end - start);
      int made = to_wide(text + start, count, wide + at, room);
      if (made == 0) return false;
      at += static_cast<size_t>(made);
    }
    if (end < length) {
      if (at + 1 >= kWidePathCapacity) return false;
      wide[at++] = '\\';
      ++end;
    }
    start = end;
  }
  wide[at] = 0;
  *used = at;
  return true;
}

}  // namespace ruvedi::platform::windows

// ---- Names Windows would misread -------------------------------------------
//
// A stored name is made of components between '\' or '/'. Windows reads some
// of them as something other than a file of that name in that folder, and
// such a name is refused as unsafe (platform/files.h):
//   a device: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to LPT9
//     and COM or LPT with a superscript 1, 2 or 3, in any letter case, also
//     with an extension or blanks after it ("nul.txt", "CON .log");
//   trailing dots and blanks, which the system drops ("a." is "a", ".. " is
//     ".."), so one name could stand for another; "." alone is harmless;
//   a short name (8.3) that stands for an existing file or folder of another
//     long name: the archive would write into a folder it never named (one
//     that may lead elsewhere), or over a file it never named.
// Drives, streams (any ':'), roots and UNC paths (a leading separator) and
// ".." are refused by the extract action itself on every system.
namespace ruvedi::platform {

namespace {

wchar_t upper_ascii(wchar_t c) { return c >= 'a' && c <= 'z' ? static_cast<wchar_t>(c - 'a' + 'A') : c; }

bool spells(const wchar_t* name, const char* word, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (upper_ascii(name[i]) != static_cast<unsigned char>(word[i])) return false;
  return true;
}

bool is_device_name(const wchar_t* name, size_t length) {
  size_t base = 0;
  while (base < length && name[base] != '.') ++base;
  while (base > 0 && name[base - 1] == ' ') --base;
  if (base == 3) return spells(name, "CON", 3) || spells(name, "PRN", 3) || spells(name, "AUX", 3) || spells(name, "NUL", 3);
  if (base == 4 && (spells(name, "COM", 3) || spells(name, "LPT", 3))) {
    wchar_t last = name[3];
    return (last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3;  // 1, superscript 1 2 3
  }
  return (base == 6 && spells(name, "CONIN$", 6)) || (base == 7 && spells(name, "CONOUT$", 7));
}

// Characters a directory search takes as wildcards; no file name holds them.
bool has_wildcard(const wchar_t* name, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (name[i] == '*' || name[i] == '?' || name[i] == '<' || name[i] == '>' || name[i] == '"') return true;
  return false;
}

wchar_t probe[windows::kWidePathCapacity];

}  // namespace

bool is_misread_name(const char* destination, const char* name) {
  size_t used = 0;
  size_t destination_length = 0;
  while (destination[destination_length]) ++destination_length;
  // Too long to name: the extract action refuses it ("Can't open").
  if (!windows::append_wide(probe, &used, destination, destination_length)) return false;
  bool may_exist = true;  // no component below a missing one exists
  for (const char* component = name;;) {
    const char* end = component;
    while (*end && *end != '\\' && *end != '/') ++end;
    size_t start = used;
    if (!windows::append_wide(probe, &used, component, static_cast<size_t>(end - component))) return false;
    const wchar_t* spelled = probe + start;
    size_t length = used - start;
    if (length > 0 && !(length == 1 && spelled[0] == '.')) {
      if (spelled[length - 1] == '.' || spelled[length - 1] == ' ' || is_device_name(spelled, length)) return true;
      if (may_exist && !has_wildcard(spelled, length)) {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(probe, &found);
        may_exist = search != INVALID_HANDLE_VALUE;
        if (may_exist) {
          FindClose(search);
          if (CompareStringOrdinal(spelled, static_cast<int>(length), found.cFileName, -1, TRUE) != CSTR_EQUAL)
            return true;
        }
      }
    }
    if (*end == 0) return false;
    if (used + 1 >= windows::kWidePathCapacity) return false;
    probe[used++] = '\\';
    probe[used] = 0;
    component = end + 1;
  }
}

}  // namespace ruvedi::platform
