// The running program: its own file, its environment and its way out.
#pragma once
#include <cstddef>

namespace ruvedi::platform {

// When set (by ruvedi-host), the program's own file is this path instead of the executable.
extern const char* own_file_override;

// Makes sure descriptors 0, 1 and 2 are taken before anything is opened:
// one left closed by whoever started the program gets the null device, open
// as a path only, so reads and writes there still fail as on a closed one.
// Otherwise the program's own file or an output file could take its number,
// and console text would go into it.
void take_standard_descriptors();

// Finds the program's own file and keeps its host path for open_own_file:
// /proc/self/exe when the system has it; otherwise the first argument as
// given when it holds a '/', else the first match along PATH. Fills path with
// its DOS spelling for display ("RUVEDI.EXE" when nothing was found); a longer
// path keeps its end, behind "...".
void own_program_path(char* path, size_t capacity, const char* first_argument);
// A descriptor for reading the program's own file, or -1.
int open_own_file();
// The host path of the program's own file as found (relative when it was
// found by a relative name), or nullptr.
const char* own_file_host_path();

// The separator of a host path's components, and whether a host path starts
// at a root (or a drive) rather than at the current folder.
#if defined(_WIN32)
inline constexpr char kHostSeparator = '\\';
inline bool is_full_host_path(const char* path) { return path[0] == '\\' || (path[0] && path[1] == ':'); }
#else
inline constexpr char kHostSeparator = '/';
inline bool is_full_host_path(const char* path) { return *path == '/'; }
#endif

// The value of an environment variable, or nullptr.
const char* environment_value(const char* name);

// Registers the program's exit handler (run by every exit_program).
void register_exit_handler(void (*handler)());
// Runs the exit handler, sends out what standard output holds, and ends:
// with exit code 1 instead of code when standard output could not be written.
[[noreturn]] void exit_program(int code);

}  // namespace ruvedi::platform
