// The process entry of the Windows stub, which links no C runtime: the
// linker names ruvedi_start as the entry point, and it does what a runtime's
// start-up would, no more.
//
// First of all it keeps DLLs from being loaded out of the folder the program
// sits in (a downloads folder, where anyone may have left a version.dll): the
// program imports kernel32 alone, which the system always takes from its own
// folder, and any DLL the system loads on its behalf later comes from the
// system folder only (SetDefaultDllDirectories, on Windows 7 with its 2011
// update and later, asked for by name so that older systems still start),
// never from the current folder (SetDllDirectoryW with an empty string).
//
// Then the command line: GetCommandLineW split into arguments by the rules
// every Windows program's runtime follows (blanks separate arguments; "
// begins and ends quoted text, in which blanks are kept; 2n backslashes
// before a " stand for n, and 2n+1 for n and a literal "; other backslashes
// are literal; "" within quotes is a literal "), each argument turned into
// UTF-8, in which the program keeps its names.
#include "platform/windows/windows_side.h"

namespace ruvedi::platform::windows {

namespace {

// A command line holds at most 32,767 UTF-16 units; each becomes at most
// three bytes of UTF-8 (a surrogate pair, two units, four), plus a zero per
// argument, of which there are at most one per two units.
constexpr size_t kCommandLineUnits = 32768;
char argument_bytes[kCommandLineUnits * 4];
char* arguments[kCommandLineUnits / 2 + 2];
wchar_t argument_units[kCommandLineUnits];

void restrict_dll_loading() {
  using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
  auto set_default_directories = reinterpret_cast<SetDefaultDllDirectoriesCall>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (set_default_directories) set_default_directories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

bool is_blank(wchar_t c) { return c == ' ' || c == '\t'; }

// Splits the command line into arguments; returns their count.
int split_command_line(const wchar_t* line) {
  int count = 0;
  char* out = argument_bytes;
  while (*line) {
    while (is_blank(*line)) ++line;
    if (*line == 0) break;
    size_t units = 0;
    bool quoted = false;
    while (*line && (quoted || !is_blank(*line))) {
      size_t backslashes = 0;
      while (*line == '\\') {
        ++backslashes;
        ++line;
      }
      if (*line == '"') {
        for (size_t i = 0; i < backslashes / 2; ++i) argument_units[units++] = '\\';
        if (backslashes % 2) {
          argument_units[units++] = '"';
        } else if (quoted && line[1] == '"') {
          argument_units[units++] = '"';
          ++line;
        } else {
          quoted = !quoted;
        }
        ++line;
        continue;
      }
      for (size_t i = 0; i < backslashes; ++i) argument_units[units++] = '\\';
      if (*line && (quoted || !is_blank(*line))) argument_units[units++] = *line++;
    }
    int length = WideCharToMultiByte(CP_UTF8, 0, argument_units, static_cast<int>(units), out,
                                     static_cast<int>(argument_bytes + sizeof argument_bytes - out - 1), nullptr,
                                     nullptr);
    arguments[count++] = out;
    out += length;
    *out++ = 0;
  }
  arguments[count] = nullptr;
  return count;
}

}  // namespace

}  // namespace ruvedi::platform::windows

// The program (control/main_stub.cpp). GCC makes every function named main
// call __main first, which a C runtime gives to run constructors; the stub
// has none to run.
extern "C" int main(int argc, char** argv);
extern "C" void __main() {}

extern "C" [[noreturn, gnu::used]] void ruvedi_start() {
  using namespace ruvedi::platform::windows;
  restrict_dll_loading();
  int count = split_command_line(GetCommandLineW());
  ExitProcess(static_cast<UINT>(main(count, arguments)));
}
