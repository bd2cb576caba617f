// The running program: its own file and its way out.
#pragma once
#include <cstddef>

namespace ruvedi::platform {

// When set (by ruvedi-host), the program's own file is this path instead of the executable.
extern const char* own_file_override;

// Fills path (DOS spelling) with the program's own file; "RUVEDI.EXE" when it cannot be found.
void own_program_path(char* path, size_t capacity, const char* first_argument);

// Registers the program's exit handler (run by every exit_program).
void register_exit_handler(void (*handler)());
[[noreturn]] void exit_program(int code);

}  // namespace ruvedi::platform
