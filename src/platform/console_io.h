// Standard input and output as the console.
#pragma once

namespace ruvedi::platform {

// True when standard input is a terminal without line editing (ICANON off).
bool stdin_is_raw_terminal();
// The next byte of standard input; -1 at the end of input (or a read error),
// -2 when a break signal is pending (the caller acts on it).
int read_console_char();
// Shows a progress display at once when standard output is a terminal.
void flush_progress();
void sleep_seconds(unsigned seconds);

}  // namespace ruvedi::platform
