// Start-up: the command line becomes RunOptions and the name pattern list,
// the banner is printed, the archive is processed, errors become the exit code.
//
// Switches are single letters after a switch character ('-' or '/', fixed by
// the first argument that starts with one); several may share an argument
// (-yq); the text after g is the password. The first name argument ending in
// '\' or ':' is the destination; the others (at most 64) are patterns.
// A doubled switch character ("--") ends the switches. The words after it are
// names as well, unless the archive carries a command: then they are the
// command's arguments, as they were typed, and are looked at no further.
// They are taken once the main header has been read, which tells.
#include "control/startup.h"

#include <cstring>

#include "archive/crc32.h"
#include "archive/header_reader.h"
#include "console/console.h"
#include "console/print.h"
#include "console/printable.h"
#include "control/after_extraction.h"
#include "control/driver.h"
#include "control/exit_handling.h"
#include "control/options.h"
#include "platform/console_io.h"
#include "platform/dos_path.h"
#include "platform/program.h"
#include "platform/signals.h"
#include "platform/standard_output.h"

namespace ruvedi {

RunOptions run_options;
char own_path[512];
const char* program_name;
uint16_t error_count;

namespace {

// The switch letters and, in the same order, the flags they set. After the
// commands, the order is that of the flags in RunOptions.
const char kSwitchLetters[] = "ELTVXAGICFNUYPQSZ";
enum SwitchIndex { kE, kL, kT, kV, kX, kA, kG, kI, kC, kF, kN, kU, kY, kP, kQ, kS, kZ, kSwitchCount };
uint16_t switch_given[kSwitchCount];

char switch_character;
bool end_of_switches;
char* name_arguments[kMaxNamePatterns];
int name_argument_count;

const char kUsageLine[] = "Usage: RUVEDI [-command] [-switch(s)] [directory\\] [file(s)]\n";
const char kHelpText[] =
    "\n"
    "Commands:\n"
    "e: Extract files            v: Verbosely list contents\n"
    "l: List contents            x: eXtract files with pathname (default)\n"
    "t: Test contents\n"
    "\n"
    "Switches:\n"
    "a: show ANSI comments       n: only New files\n"
    "c: skip time stamp Check    p: match with Pathname\n"
    "f: Freshen existing files   s: Skip security check\n"
    "g: unGarble with password   u: Update files\n"
    "i: no progress Indicator    y: assume Yes on queries\n"
    "\n"
    "Without a command, asks once and then extracts every file with its path.\n"
    "Exit code 0 when all went well, 1 after any error, refusal or break.\n";

void print_banner() {
  print("RUVEDI 2.41a - VEK Archive Self-Extractor. %s -? for help.\n", program_name);
  print("Lists, tests and extracts the files of the archive stored in this program.\n\n");
}

void parse_switch_group(char* argument) {
  if (strlen(argument) == 2 && argument[0] == argument[1]) {
    end_of_switches = true;
    return;
  }
  for (char* c = argument + 1; *c; ++c) {
    char letter = (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
    const char* found = letter ? strchr(kSwitchLetters, letter) : nullptr;
    if (found == nullptr) {
      print_banner();
      print_help();
      platform::exit_program(1);
    }
    int index = static_cast<int>(found - kSwitchLetters);
    switch_given[index] = 1;
    if (index == kG && c[1] != 0) {
      format_text(run_options.password, sizeof run_options.password, "%s", c + 1);
      return;
    }
  }
}

void classify_argument(char* argument) {
  bool starts_switch = argument[0] == '-' || argument[0] == '/';
  if (!end_of_switches && switch_character == 0 && starts_switch) {
    switch_character = argument[0];
    parse_switch_group(argument);
    return;
  }
  if (!end_of_switches && switch_character != 0 && argument[0] == switch_character) {
    parse_switch_group(argument);
    return;
  }
  // A name: host spelling becomes DOS spelling before it is classified.
  platform::to_dos_spelling(argument);
  size_t length = strlen(argument);
  char last = length ? argument[length - 1] : 0;
  if (name_argument_count == 0 && run_options.destination[0] == 0 && (last == '\\' || last == ':')) {
    format_text(run_options.destination, sizeof run_options.destination, "%s", argument);
    return;
  }
  if (name_argument_count == kMaxNamePatterns) fatal_error("Too many arguments");
  name_arguments[name_argument_count++] = argument;
}

void apply_switches() {
  RunOptions& o = run_options;
  o.show_ansi_comments = switch_given[kA];
  o.ungarble = switch_given[kG];
  o.no_progress = switch_given[kI];
  o.skip_time_check = switch_given[kC];
  o.freshen = switch_given[kF];
  o.only_new = switch_given[kN];
  o.update = switch_given[kU];
  o.assume_yes = switch_given[kY];
  o.match_path = switch_given[kP];
  o.quiet = switch_given[kQ];
}

void choose_command() {
  RunOptions& o = run_options;
  if (switch_given[kL]) {
    o.command = Command::List;
  } else if (switch_given[kV]) {
    o.command = Command::List;
    o.verbose_list = 1;
  } else if (switch_given[kT]) {
    o.command = Command::Test;
  } else if (switch_given[kE]) {
    o.command = Command::Extract;
    o.explicit_extract = 1;
  } else if (switch_given[kX]) {
    o.command = Command::Extract;
    o.with_paths = 1;
    o.explicit_extract = 1;
  } else {
    o.command = Command::Extract;
    o.with_paths = 1;
  }
}

}  // namespace

// Out of line: a handful of calls cost less than as many copies.
[[gnu::noinline]] void count_one(uint16_t& count) {
  if (count != 0xFFFF) ++count;
}

int find_name_pattern(const char* pattern) {
  for (int i = 0; i < name_pattern_count; ++i)
    if (strcmp(name_patterns[i], pattern) == 0) return i + 1;
  return 0;
}

void add_name_pattern(const char* pattern) {
  if (find_name_pattern(pattern)) return;
  // At most kMaxNamePatterns distinct patterns exist, one per name argument,
  // each cut to the pattern buffer's size; a static slot holds each copy.
  static char pattern_copies[kMaxNamePatterns][512];
  if (name_pattern_count == kMaxNamePatterns) return;
  char* copy = pattern_copies[name_pattern_count];
  format_text(copy, sizeof pattern_copies[0], "%s", pattern);
  name_patterns[name_pattern_count++] = copy;
}

void print_help() { print("%s%s", kUsageLine, kHelpText); }

void run_program(int argc, char** argv) {
  platform::take_standard_descriptors();
  crc_make_table();
  run_options.destination[0] = 0;
  run_options.password[0] = 0;
  platform::own_program_path(own_path, sizeof own_path, argc > 0 ? argv[0] : "");
  // Only ever shown, never opened: masked once here like every name, since
  // whoever offered the download chose it (the mask never makes it longer).
  strcpy(own_path, printable(own_path));
  const char* last_separator = strrchr(own_path, '\\');
  program_name = last_separator ? last_separator + 1 : own_path;
  platform::register_exit_handler(exit_cleanup);
  platform::install_break_handler();

  // The words after "--" wait for the main header (see the top).
  int next_argument = argc > 0;  // argv[argc] is the null after the last
  while (next_argument < argc && !end_of_switches) classify_argument(argv[next_argument++]);
  apply_switches();

  if (run_options.quiet && !run_options.assume_yes) run_options.quiet = 0;
  if (run_options.quiet) platform::stdout_to_null();
  print_banner();
  choose_command();
  if (run_options.ungarble && run_options.password[0] == 0) fatal_error("Password missing");

  open_archive();
  char** command_arguments = argv + next_argument;
  if (!archive_command.present) {
    while (next_argument < argc) classify_argument(argv[next_argument++]);
  }
  check_archive_command(run_options.command);

  static char all_files[] = "*.*";
  if (name_argument_count == 0) name_arguments[name_argument_count++] = all_files;
  // The destination keeps the case it was typed in: upper-cased, it would
  // name a folder nobody asked for on a host whose names have case.
  for (int i = 0; i < name_argument_count; ++i) {
    char pattern[512];
    format_text(pattern, sizeof pattern, "%s", name_arguments[i]);
    to_upper_in_place(pattern);
    add_name_pattern(pattern);
  }

  process_entries(run_options.command);
  if (error_count != 0) fatal_error("Found %5d error(s)!", error_count);
  run_archive_command(command_arguments);
  platform::exit_program(0);  // the exit handler and the last output, as on every other way out
}

}  // namespace ruvedi
