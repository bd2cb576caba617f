// Standard output on Windows: one static buffer in front of the standard
// output handle. Into a file or a pipe the bytes go as they are, the same
// bytes as on every other system; onto a console they go as UTF-16 through
// WriteConsoleW, so that names show as they are spelled whatever the
// console's code page: the text is read as UTF-8, or, when it is not valid
// UTF-8 (a name from an older writer), in the OEM code page. A buffer cut in
// the middle of a character (only a full buffer is) shows it as two
// replacement marks; names are shorter than the buffer, so it is rare.
//
// A write that fails because the reading end has gone records a break, as
// SIGPIPE does on POSIX: the run ends at its next break point, exit code 1.
// The quiet switch puts the null device in the handle's place, and back.
#include "platform/standard_output.h"

#include "platform/windows/windows_side.h"

namespace ruvedi::platform {

namespace {

char buffer[4096];
wchar_t console_text[sizeof buffer];
size_t buffered;
// Every variable starts as zero, taking no room in the file.
HANDLE output;  // asked for at the first use (asked again while there is none)
HANDLE saved_output;  // the null device is in its place when not null
enum { kUnknown, kNoConsole, kConsole } is_console;
bool write_failed;

HANDLE output_handle() {
  if (output == nullptr) output = GetStdHandle(STD_OUTPUT_HANDLE);
  return output;
}

bool write_console(const char* bytes, size_t count) {
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(count), console_text,
                                   sizeof buffer);
  if (length == 0)
    length = MultiByteToWideChar(CP_OEMCP, 0, bytes, static_cast<int>(count), console_text, sizeof buffer);
  DWORD written;
  return WriteConsoleW(output_handle(), console_text, static_cast<DWORD>(length), &written, nullptr) != 0;
}

}  // namespace

HANDLE windows::standard_output_handle() { return output_handle(); }

void flush_standard_output() {
  if (buffered == 0) return;
  if (standard_output_is_terminal()) {
    if (!write_console(buffer, buffered)) write_failed = true;
    buffered = 0;
    return;
  }
  size_t done = 0;
  while (done < buffered) {
    DWORD written = 0;
    if (!WriteFile(output_handle(), buffer + done, static_cast<DWORD>(buffered - done), &written, nullptr) ||
        written == 0) {
      // Nowhere to go: the text is dropped and the exit code says so; a
      // reader that has gone ends the run.
      DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED)
        windows::record_break();
      write_failed = true;
      break;
    }
    done += written;
  }
  buffered = 0;
}

bool standard_output_failed() { return write_failed; }

bool standard_output_is_terminal() {
  if (is_console == kUnknown) {
    DWORD mode;
    is_console = GetConsoleMode(output_handle(), &mode) ? kConsole : kNoConsole;
  }
  return is_console == kConsole;
}

void output_char(char c) {
  if (buffered == sizeof buffer) flush_standard_output();
  buffer[buffered++] = c;
  if (c == '\n' && standard_output_is_terminal()) flush_standard_output();
}

void output_bytes(const char* bytes, size_t count) {
  while (count--) output_char(*bytes++);
}

void stdout_to_null() {
  flush_standard_output();
  HANDLE null_device = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   0, nullptr);
  if (null_device == INVALID_HANDLE_VALUE) return;
  saved_output = output_handle();
  output = null_device;
  is_console = kUnknown;
}

void stdout_to_console() {
  if (saved_output == nullptr) return;
  flush_standard_output();
  CloseHandle(output);
  output = saved_output;
  saved_output = nullptr;
  is_console = kUnknown;
}

}  // namespace ruvedi::platform
