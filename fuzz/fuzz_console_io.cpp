// The console, as the fuzz targets see it: the same functions as
// platform/console_io.cpp, without the waits (standard output is redirected by
// the program's own platform/standard_output.cpp). Standard input is never read
// (every question meets the end of input), and the 5-second pause before
// "Bad file data" for a garbled entry returns at once, since a fuzzer meets
// that message thousands of times a second.
#include "platform/console_io.h"

namespace ruvedi::platform {

bool stdin_is_raw_terminal() { return false; }

int read_console_char() { return -1; }

void flush_progress() {}

void sleep_seconds(unsigned /*seconds*/) {}

}  // namespace ruvedi::platform
