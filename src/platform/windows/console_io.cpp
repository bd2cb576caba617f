// Standard input as the console on Windows. Three kinds of input:
//   a console: read with its own line editing (ReadFile on the console
//     handle); one whose line input is switched off delivers keys one by one,
//     which is raw input, and a question refuses it;
//   a pipe, a file or a device: the answers are read from it, line by line;
//   none at all (no standard input handle): asked what it is, the system
//     refuses, which DOS answers with all bits set, raw input included; a
//     question refuses it too.
// A break must end a wait for an answer at once, but a read of a pipe or a
// file cannot be cut short from outside on every system (wine's pipes ignore
// CancelSynchronousIo, and PeekNamedPipe knows only its own pipes). So bytes
// are read by a thread of the program's own, one at a time when asked for,
// while the program waits for each in steps of 20 ms, looking for a break
// between them; after a break the reader is left waiting, and the process
// ends around it. The reader is made at the first question and lives as long
// as the process (waiting, between bytes), so that no thread ends while the
// process does. Ctrl-C at the console ends the console's read by itself,
// before the handler's thread may have recorded the break; a console has no
// end of input, so a console read that brought nothing is tried again after
// a step, once the break has had time to show.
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
  return input() == nullptr || input() == INVALID_HANDLE_VALUE;
}

namespace {

unsigned char read_byte;
DWORD read_count;
BOOL read_done;
HANDLE byte_wanted;     // set by the program: read one byte
HANDLE byte_delivered;  // set by the reader: read_byte and the rest are there
HANDLE reader;

void read_one_byte() {
  read_count = 0;
  read_done = ReadFile(input(), &read_byte, 1, &read_count, nullptr);
}

DWORD WINAPI read_when_asked(void*) {
  for (;;) {
    WaitForSingleObject(byte_wanted, INFINITE);
    read_one_byte();
    SetEvent(byte_delivered);
  }
}

}  // namespace

int read_console_char() {
  if (reader == nullptr) {
    byte_wanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    byte_delivered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (byte_wanted && byte_delivered) reader = CreateThread(nullptr, 0, read_when_asked, nullptr, 0, nullptr);
  }
  for (;;) {
    if (break_pending()) return -2;
    if (reader == nullptr) {
      read_one_byte();  // no thread to be had: a plain read
    } else {
      SetEvent(byte_wanted);
      while (WaitForSingleObject(byte_delivered, kPollMilliseconds) == WAIT_TIMEOUT)
        if (break_pending()) return -2;
    }
    if (read_done && read_count == 1) return read_byte;
    DWORD mode;
    if (!GetConsoleMode(input(), &mode)) return break_pending() ? -2 : -1;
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
