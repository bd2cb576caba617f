// ruvedi-host: the same program, but its own file is named by its first
// argument, so tests can run any program file without building a stub into it.
#include <cstdio>

#include "control/startup.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: ruvedi-host PROGRAM-FILE [arguments...]\n");
    return 2;
  }
  ruvedi::platform::own_file_override = argv[1];
  argv[1] = argv[0];
  ruvedi::run_program(argc - 1, argv + 1);
}
