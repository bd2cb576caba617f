// Running another program and waiting for it: the command stored in an
// archive runs as "/bin/sh -c COMMAND sh ARGUMENTS..." once the files are out
// (on Windows under cmd.exe: windows/process.cpp).
#pragma once

namespace ruvedi::platform {

// Runs "/bin/sh -c command sh arguments..." (so that the arguments, a list
// ending in a null, are the command's "$@") in the current folder, with this
// program's environment and the two variables given ("NAME=value")
// after it, where the shell takes them over any earlier value of the same
// name. Waits for it and returns its exit code, or 128 + N when signal N
// ended it. When it cannot be started, says so in one line and returns 127,
// as a shell does for a command it cannot run. Standard output must be
// flushed first.
//
// Meanwhile this program's break signals stay caught, and so only recorded
// (signals.h): the keyboard's, which reach the command too, do not end the
// program before the command has ended, as a shell waits for a foreground
// command. The new program starts with every signal that this program
// catches back at its default action, as execve leaves them.
int run_shell(const char* command, char* const* arguments, const char* variable, const char* other_variable);

// The first argument that the system's shell would act on instead of passing
// it on to the command, or nullptr. /bin/sh gets the arguments apart from the
// command and acts on none; cmd.exe reads them as part of its command line
// (windows/process.cpp).
#if defined(_WIN32)
const char* argument_refused(char* const* arguments);
#else
inline const char* argument_refused(char* const*) { return nullptr; }
#endif

// The current folder's full path; "" when the system cannot tell (it was removed).
const char* current_folder_path();

}  // namespace ruvedi::platform
