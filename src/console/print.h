// Formatted output for the whole program, without the C library's printf.
// The formats are printf's, for the conversions this program uses:
//   %s %c %d %u %X %%, each with an optional '-' (left-justify) or '0'
//   (zero padding) flag, a field width, and an optional 'l' (long) on d, u, X.
// Anything else in a format is printed as it stands.
#pragma once
#include <cstdarg>
#include <cstddef>

namespace ruvedi {

// To standard output (see platform/standard_output.h).
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_arguments(const char* format, va_list arguments);
// Into text, cut to capacity - 1 characters and always terminated.
void format_text(char* text, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace ruvedi
