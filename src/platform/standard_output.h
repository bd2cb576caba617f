// Standard output, buffered by the program itself over write(2).
// The buffer goes out when it is full, at each line end while standard output
// is a terminal, and whenever flush_standard_output is called: before a
// question waits for its answer, after each progress display on a terminal,
// and at every exit.
#pragma once
#include <cstddef>

namespace ruvedi::platform {

void output_bytes(const char* bytes, size_t count);
void output_char(char c);
void flush_standard_output();
// True once a write of standard output has failed; the exit code is then 1.
bool standard_output_failed();
// True when standard output is a terminal (asked once per redirection).
bool standard_output_is_terminal();

// Sends standard output to the null device, and back to what it was at start.
void stdout_to_null();
void stdout_to_console();

}  // namespace ruvedi::platform
