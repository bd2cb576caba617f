// The run's options, filled once from the command line and only read afterwards.
// They hold the settings of each action (files/actions.h, files/listing.h),
// so that the driver hands each action its own part, and the lower layers
// never reach up here for them.
#pragma once
#include <cstdint>

#include "files/actions.h"
#include "files/listing.h"
#include "files/selection.h"

namespace ruvedi {

enum class Command { List, Test, Extract };

// The switch flags lie in the order of the switch letters (startup.cpp),
// so that copying them in takes a few wide moves.
struct RunOptions : ListSettings, ExtractSettings {
  Command command;
  uint16_t match_path;  // p
  uint16_t quiet;       // q
  uint16_t explicit_extract;
};

extern RunOptions run_options;

extern char own_path[512];       // the program file, in DOS spelling, masked (printable.h)
extern const char* program_name; // own_path after its last '\'

extern uint16_t error_count;  // failed entries; nonzero at the end means exit code 1

// Counts stop at 65535 instead of wrapping, so that no number of failed
// entries can bring the error count back to 0 and the run to exit code 0.
void count_one(uint16_t& count);

}  // namespace ruvedi
