// The run's options, filled once from the command line and only read afterwards.
#pragma once
#include <cstdint>

namespace ruvedi {

enum class Command { List, Test, Extract };

struct RunOptions {
  Command command;
  uint16_t verbose_list;
  uint16_t with_paths;
  uint16_t explicit_extract;
  uint16_t show_ansi_comments;
  uint16_t skip_time_check;
  uint16_t freshen;
  uint16_t ungarble;
  uint16_t no_progress;
  uint16_t only_new;
  uint16_t match_path;
  uint16_t quiet;
  uint16_t update;
  uint16_t assume_yes;
  char destination[512];  // prefix of every output path, as typed, with '\' separators; empty: current directory
  char password[512];     // exactly as typed
};

inline constexpr int kMaxNamePatterns = 64;

extern RunOptions run_options;

// Distinct upper-cased patterns in order of first appearance ("*.*" when none given).
extern char* name_patterns[kMaxNamePatterns];
extern int name_pattern_count;

extern char own_path[512];       // the program file, in DOS spelling
extern const char* program_name; // own_path after its last '\'

extern uint16_t error_count;  // failed entries; nonzero at the end means exit code 1

// Counts stop at 65535 instead of wrapping, so that no number of failed
// entries can bring the error count back to 0 and the run to exit code 0.
void count_one(uint16_t& count);

}  // namespace ruvedi
