// The program's entry: start-up, the command line, the final verdict.
#pragma once

namespace ruvedi {

// Runs the whole program; argv[0] is the program's own path as the system gives it.
// Every end, a run without errors too, leaves through exit_program.
[[noreturn]] void run_program(int argc, char** argv);

// Argument scan, exposed for tests of the command line.
void add_name_pattern(const char* pattern);
int find_name_pattern(const char* pattern);
void print_help();

}  // namespace ruvedi
