// The break signals: SIGINT (the break key), SIGTERM, SIGHUP, SIGQUIT and
// SIGPIPE (standard output has gone). Each ends the run as a break does. The
// handler only records them; the program acts on them at its cancellation
// points (see console/break_poll.h). A break signal that was ignored when the
// program started (nohup, a shell's trap '' HUP) stays ignored.
#pragma once
#include <cstdint>

#if !defined(_WIN32)  // Windows has no such signals (windows/signals.cpp)
#include <signal.h>

namespace ruvedi::platform {

// A signal's bit in a signal mask (see sys::set_signal_mask).
constexpr uint64_t signal_bit(int signal_number) { return uint64_t{1} << (signal_number - 1); }
inline constexpr uint64_t kBreakSignalMask =
    signal_bit(SIGINT) | signal_bit(SIGTERM) | signal_bit(SIGHUP) | signal_bit(SIGQUIT) | signal_bit(SIGPIPE);

}  // namespace ruvedi::platform
#endif

namespace ruvedi::platform {

// Installs the recording handler for the break signals that are not ignored,
// and passes over SIGXFSZ, so that a write beyond the file-size limit fails as a
// full disk does, whose handling removes the unfinished file; SIGCHLD gets
// its default action, so that a child can be waited for.
void install_break_handler();
bool break_pending();
void ignore_break_signals();

}  // namespace ruvedi::platform
