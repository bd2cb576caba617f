// Standard input as the console on Windows. Three kinds of input:
//   a console: read with its own line editing (ReadFile on the console
//     handle); one whose line input is switched off delivers keys one by one,
//     which is raw input, and a question refuses it;
//   a pipe or a file: the answers are read from it, line by line;
//   none at all (no standard input handle, or one the system cannot tell
//     the kind of): asked what it is, the system refuses, which DOS answers
//     with all bits set, raw input included; a question refuses it too.
// A break must end a wait for an answer at once. Ctrl-C at the console ends
// the console's read by itself; a pipe is looked at (PeekNamedPipe) between
// short sleeps, so that a break recorded meanwhile is seen within 20 ms.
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

int read_console_char() {
  HANDLE from = input();
  bool is_pipe = GetFileType(from) == FILE_TYPE_PIPE;
  for (;;) {
    if (break_pending()) return -2;
    DWORD available = 0;
    if (is_pipe && PeekNamedPipe(from, nullptr, 0, nullptr, &available, nullptr) && available == 0) {
      Sleep(kPollMilliseconds);
      continue;
    }
    unsigned char c;
    DWORD got = 0;
    SetLastError(0);
    if (ReadFile(from, &c, 1, &got, nullptr) && got == 1) return c;
    // The console's read ends without a character when Ctrl-C is pressed,
    // before the handler's thread may have recorded it.
    if (GetLastError() != ERROR_OPERATION_ABORTED) return break_pending() ? -2 : -1;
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
