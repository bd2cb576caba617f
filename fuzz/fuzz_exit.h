// The way back from the program's exit to the fuzz harness. In the fuzz build
// every exit_program (fatal errors, a Quit, a break) jumps back to the harness
// instead of ending the process, so one process can run input after input.
#pragma once
#include <csetjmp>

namespace ruvedi::fuzz {

// Set by the harness around each run; exit_program jumps here with code + 1
// (so that a code of 0 still reads as a jump). Without a target it aborts.
extern jmp_buf* exit_target;

}  // namespace ruvedi::fuzz
