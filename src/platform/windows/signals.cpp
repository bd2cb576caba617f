// Breaks on Windows: Ctrl-C and Ctrl-Break reach the handler given to
// SetConsoleCtrlHandler, which the system runs in a thread of its own; so do
// the closing of the console window, the end of the session and shutdown.
// The handler only records the break, as the POSIX signal handler does, and
// the program acts on it at its break points (console/break_poll.h): each
// header, each console read, each block of output. Standard output that has
// gone (a closed pipe, standard_output.cpp) records one too, as SIGPIPE does.
//
// After a close, logoff or shutdown event the system ends the process as soon
// as the handler returns (or after a few seconds): the handler waits instead,
// so that the program reaches its break point and removes its unfinished file.
// A break ignored when the program started (a console process group created
// with Ctrl-C disabled) stays ignored, since that setting is left as it is.
#include "platform/signals.h"

#include "platform/windows/windows_side.h"

namespace ruvedi::platform {

namespace {

volatile LONG pending_break;
volatile LONG breaks_ignored;

BOOL WINAPI on_console_event(DWORD event) {
  if (breaks_ignored) return TRUE;
  windows::record_break();
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void windows::record_break() { InterlockedExchange(&pending_break, 1); }

void install_break_handler() { SetConsoleCtrlHandler(on_console_event, TRUE); }

bool break_pending() { return pending_break != 0; }

void ignore_break_signals() { breaks_ignored = 1; }

}  // namespace ruvedi::platform
