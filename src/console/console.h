// Console primitives: the fatal exit, the Yes/No/Quit question, comments.
// Everything the program prints goes to standard output.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvedi {

// A newline, the formatted message, a newline; then exit code 1.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 1 for Yes, 0 for No; Quit (and the end of input) ends the program with exit code 1.
int ask_yes_no();

// Reads one line of standard input, keeping at most capacity - 1 characters.
// Refuses a terminal in raw mode with a fatal error. Returns the count kept,
// or -1 at the end of input with nothing read.
int read_console_line(char* buffer, size_t capacity);

// Prints an archive or entry comment, its control characters masked unless
// show_control_characters (the a switch) is set.
void show_comment(const char* text, uint16_t show_control_characters);

// Letters a-z to A-Z, every other byte unchanged.
void to_upper_in_place(char* text);

}  // namespace ruvedi
