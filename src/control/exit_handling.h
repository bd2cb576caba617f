// Every way out of the program: the exit handler and the break (interrupt) handling.
#pragma once

namespace ruvedi {

// Closes and deletes the temporary file of an output that was being written
// (the target keeps its old contents); puts standard output back when it had
// been sent to the null device.
void exit_cleanup();

// A break (a signal of platform/signals.h) is only recorded when it arrives; these
// act on it: "\nBreak signaled!\n" and exit code 1 through exit_cleanup.
// Called at each header, at each console read and at each block of output.
void poll_break();
[[noreturn]] void on_break();

}  // namespace ruvedi
