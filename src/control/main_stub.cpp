// The self-extracting stub: its own executable file holds the archive.
#include "control/startup.h"

int main(int argc, char** argv) { ruvedi::run_program(argc, argv); }
