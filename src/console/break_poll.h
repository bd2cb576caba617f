// Acting on a break (SIGINT, SIGTERM, SIGHUP). The signal handler only
// records one (platform/signals.h); the program acts on it at its safe points:
// at each header, at each console read and at each block of output. It lives
// here, below every layer that polls, because all it needs is a message and
// the exit.
#pragma once

namespace ruvedi {

// "\nBreak signaled!\n" and exit code 1 through the exit handler, when a break is pending.
void poll_break();
[[noreturn]] void on_break();

}  // namespace ruvedi
