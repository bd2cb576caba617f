// The one pass over the archive: locate it, show the main header, ask once
// when no command was given, then hand every file header to its action.
// Between the main header and the entries, start-up takes the words after
// "--" (control/startup.cpp) and the archive's command is looked at
// (control/after_extraction.h).
#include "control/driver.h"

#include "archive/archive_input.h"
#include "archive/header_reader.h"
#include "console/break_poll.h"
#include "console/console.h"
#include "console/print.h"
#include "control/finishing.h"
#include "control/after_extraction.h"
#include "files/actions.h"
#include "files/listing.h"
#include "files/selection.h"
#include "platform/files.h"
#include "platform/program.h"

namespace ruvedi {

uint16_t file_count;

namespace {

// An entry done is counted in "file(s)"; each failure and each "Data error!"
// is one error.
void count_outcome(EntryOutcome outcome) {
  unsigned value = static_cast<unsigned>(outcome);
  if (value & 1) count_one(file_count);
  for (; value >= 2; value -= 2) count_one(error_count);
}

}  // namespace

void open_archive() {
  int descriptor = platform::open_own_file();
  if (descriptor < 0) fatal_error("Can't open %s", own_path);
  open_archive_input(descriptor);
  print("Processing archive: %s\n", own_path);
  locate_archive();
  if (read_header(true) == 0) fatal_error("Bad archive header");

  char date_text[20];
  format_date_time(date_text, entry_header.timestamp);
  print("Archive date      : %s\n", date_text);
  show_comment(entry_header.comment, run_options.show_ansi_comments);
}

void process_entries(Command command) {
  if (command == Command::Extract) {
    if (!run_options.explicit_extract && !run_options.assume_yes) {
      print("Continue extraction? ");
      if (!ask_yes_no()) platform::exit_program(1);
    }
    prepare_archive_command();
  }

  while (read_header(false)) {
    poll_break();
    bool selected = select_entry(run_options.match_path) != 0;
    if (!selected) {
      skip_entry_data();
      continue;
    }
    switch (command) {
      case Command::List:
        list_entry(run_options, file_count == 0);
        count_one(file_count);
        skip_entry_data();
        break;
      case Command::Test:
        count_outcome(test_entry(run_options));
        break;
      case Command::Extract:
        count_outcome(extract_entry(run_options));
        break;
    }
  }

  finish_run(command);
  if (command == Command::List && file_count > 0)
    print_list_totals(file_count);
  else
    print(" %5d file(s)\n", file_count);
  close_archive_input();
}

}  // namespace ruvedi
