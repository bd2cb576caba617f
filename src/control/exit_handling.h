// Every way out of the program goes through the exit handler (breaks too:
// console/break_poll.h acts on them).
#pragma once

namespace ruvedi {

// Closes and deletes the temporary file of an output that was being written
// (the target keeps its old contents); says that the archive's command was
// not run when it was due, and removes its temporary folder; puts standard
// output back when it had been sent to the null device.
void exit_cleanup();

}  // namespace ruvedi
