// Break signals (SIGINT, SIGTERM, SIGHUP): the handler only records them;
// the program acts on them at its cancellation points (see exit_handling.h).
#pragma once

namespace ruvedi::platform {

void install_break_handler();
bool break_pending();
void ignore_break_signals();

}  // namespace ruvedi::platform
