// Running the archive's command on Windows: cmd.exe, named by its full path in
// the system folder (never looked for in the current folder, where anyone may
// have put a cmd.exe), given that path as the application name, runs
//   cmd.exe /s /c "COMMAND ARGUMENTS..."
// /s makes cmd.exe take away the first and the last quote and read the rest
// as it stands, whatever quotes the command holds. The arguments follow the
// command, each in quotes when it holds a blank (so that it stays one), and
// none holding a character that cmd.exe acts on inside or outside quotes
// (" % ^ & | < > or a line break), which is refused before anything runs:
// no quoting passes such an argument through cmd.exe unchanged.
//
// The two variables are added to this program's own environment, which the
// command inherits. The command shares the standard handles (standard output
// as the program has it: the null device under q). Ctrl-C reaches every
// program of the console: this one records it and waits on for the command,
// as the POSIX side does.
#include "platform/process.h"

#include "platform/standard_output.h"
#include "platform/windows/windows_side.h"

namespace ruvedi::platform {

namespace {

constexpr int kCommandLineUnits = 32768;  // the most CreateProcessW takes
wchar_t command_line[kCommandLineUnits];
int command_line_length;
char folder_bytes[kCommandLineUnits * 3];

bool holds_blank(const char* text) {
  for (; *text; ++text)
    if (*text == ' ' || *text == '\t') return true;
  return false;
}

// Appends text; false when the line is full (two units are kept for the
// closing quote and the terminator).
bool append(const char* text) {
  int length = 0;
  while (text[length]) ++length;
  if (length == 0) return true;
  int made = windows::to_wide(text, length, command_line + command_line_length,
                              kCommandLineUnits - 2 - command_line_length);
  command_line_length += made;
  return made != 0;
}

// "NAME=value" into the environment.
void add_variable(const char* variable) {
  static wchar_t wide[kCommandLineUnits];
  int length = 0;
  while (variable[length]) ++length;
  int made = windows::to_wide(variable, length + 1, wide, kCommandLineUnits);
  for (int at = 0; at < made; ++at) {
    if (wide[at] != '=') continue;
    wide[at] = 0;
    SetEnvironmentVariableW(wide, wide + at + 1);
    return;
  }
}

HANDLE inherited(HANDLE handle) {
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

}  // namespace

const char* argument_refused(char* const* arguments) {
  for (; *arguments; ++arguments)
    for (const char* c = *arguments; *c; ++c)
      for (const char* special = "\"%^&|<>\r\n"; *special; ++special)
        if (*c == *special) return *arguments;
  return nullptr;
}

int run_shell(const char* command, char* const* arguments, const char* variable, const char* other_variable) {
  static wchar_t shell[MAX_PATH + 16];
  UINT length = GetSystemDirectoryW(shell, MAX_PATH);
  const wchar_t* name = L"\\cmd.exe";
  if (length > 0 && length < MAX_PATH)
    for (int i = 0; i < 9; ++i) shell[length + i] = name[i];
  bool fits = append("cmd.exe /s /c \"") && append(command);
  for (; fits && *arguments; ++arguments) {
    bool quoted = **arguments == 0 || holds_blank(*arguments);
    fits = append(quoted ? " \"" : " ") && append(*arguments) && append(quoted ? "\"" : "");
  }
  command_line[command_line_length++] = '"';
  add_variable(variable);
  add_variable(other_variable);
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = inherited(GetStdHandle(STD_INPUT_HANDLE));
  start.hStdOutput = inherited(windows::standard_output_handle());
  start.hStdError = inherited(GetStdHandle(STD_ERROR_HANDLE));
  PROCESS_INFORMATION started;
  if (length == 0 || length >= MAX_PATH || !fits ||
      !CreateProcessW(shell, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &started)) {
    static const char kCannotRun[] = "Can't run cmd.exe\n";
    output_bytes(kCannotRun, sizeof kCannotRun - 1);
    flush_standard_output();
    return 127;
  }
  DWORD code = 127;
  WaitForSingleObject(started.hProcess, INFINITE);
  GetExitCodeProcess(started.hProcess, &code);
  return static_cast<int>(code);
}

const char* current_folder_path() {
  static wchar_t folder[kCommandLineUnits];
  DWORD length = GetCurrentDirectoryW(kCommandLineUnits, folder);
  int bytes = length > 0 && length < kCommandLineUnits
                  ? WideCharToMultiByte(CP_UTF8, 0, folder, static_cast<int>(length), folder_bytes,
                                        sizeof folder_bytes - 1, nullptr, nullptr)
                  : 0;
  folder_bytes[bytes] = 0;
  return folder_bytes;
}

}  // namespace ruvedi::platform
