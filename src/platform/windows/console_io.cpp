// Standard input as the console on Windows. Three kinds of input:
//   a console: read with its own line editing (ReadFile on the console
//     handle); one whose line input is switched off delivers keys one by one,
//     which is raw input, and a question refuses it;
//   a pipe, a file or a device: the answers are read from it, line by line;
//   none at all (no standard input handle, or one the system cannot tell
//     the kind of): asked what it is, the system refuses, which DOS answers
//     with all bits set, raw input included; a question refuses it too.
// A break must end a wait for an answer at once, but a read of a pipe or a
// file cannot be cut short from outside on every system (wine's pipes ignore
// CancelSynchronousIo, and PeekNamedPipe knows only its own pipes). So each
// byte is read by a thread of its own while the program waits for it in
// steps of 20 ms, looking for a break between them; after a break the reader
// is left waiting, and the process ends around it. Ctrl-C at the console
// ends the console's read by itself, before the handler's thread may have
// recorded the break: such a read is tried again after a step.
#include "platform/console_io.h"

#include "platform/signals.h"
#include "platform/standard_output.h"
#include "platform/windows/windows_side.h"

namespace ruvedi::platform {

namespace {

constexpr DWORD kPollMilliseconds = 20;

HANDLE input() { return GetStdHandle(STD_INPUT_HANDLE); }

}  // namespace

bool stdin_is_raw_terminal() {
  DWORD mode;
  if (GetConsoleMode(input(), &mode)) return (mode & ENABLE_LINE_INPUT) == 0;
  return GetFileType(input()) == FILE_TYPE_UNKNOWN;
}

namespace {

unsigned char read_byte;
DWORD read_count;
BOOL read_done;
DWORD read_error;

DWORD WINAPI read_one_byte(void*) {
  SetLastError(0);
  read_count = 0;
  read_done = ReadFile(input(), &read_byte, 1, &read_count, nullptr);
  read_error = GetLastError();
  return 0;
}

}  // namespace

int read_console_char() {
  for (;;) {
    if (break_pending()) return -2;
    HANDLE reader = CreateThread(nullptr, 0, read_one_byte, nullptr, 0, nullptr);
    if (reader == nullptr) {
      read_one_byte(nullptr);
    } else {
      while (WaitForSingleObject(reader, kPollMilliseconds) == WAIT_TIMEOUT)
        if (break_pending()) return -2;
      CloseHandle(reader);
    }
    if (read_done && read_count == 1) return read_byte;
    if (break_pending()) return -2;
    if (read_error != ERROR_OPERATION_ABORTED) return -1;
    Sleep(kPollMilliseconds);
  }
}

void flush_progress() {
  if (standard_output_is_terminal()) flush_standard_output();
}

void sleep_seconds(unsigned seconds) {
  // In short steps, so that a break ends the wait.
  for (DWORD left = seconds * 1000; left > 0 && !break_pending(); left -= kPollMilliseconds) Sleep(kPollMilliseconds);
}

}  // namespace ruvedi::platform
