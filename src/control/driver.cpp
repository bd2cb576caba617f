// The one pass over the archive: locate it, show the main header, ask once
// when no command was given, then hand every file header to its action.
#include "control/driver.h"

#include "archive/archive_input.h"
#include "archive/header_reader.h"
#include "console/break_poll.h"
#include "console/console.h"
#include "console/print.h"
#include "files/actions.h"
#include "files/listing.h"
#include "files/selection.h"
#include "platform/files.h"
#include "platform/program.h"

namespace ruvedi {

uint16_t file_count;

void process_archive(Command command) {
  int descriptor = platform::open_own_file();
  if (descriptor < 0) fatal_error("Can't open %s", own_path);
  open_archive_input(descriptor);
  print("Processing archive: %s\n", own_path);
  locate_archive();
  if (read_header(true) == 0) fatal_error("Bad archive header");

  char date_text[20];
  format_date_time(date_text, entry_header.timestamp);
  print("Archive date      : %s\n", date_text);
  show_comment(entry_header.comment);

  if (command == Command::Extract && !run_options.explicit_extract && !run_options.assume_yes) {
    print("Continue extraction? ");
    if (!ask_yes_no()) platform::exit_program(1);
  }

  while (read_header(false)) {
    poll_break();
    bool selected = select_entry() != 0;
    if (!selected) {
      skip_entry_data();
      continue;
    }
    switch (command) {
      case Command::List:
        list_entry();
        count_one(file_count);
        skip_entry_data();
        break;
      case Command::Test:
        if (test_entry()) count_one(file_count);
        break;
      case Command::Extract:
        if (extract_entry()) count_one(file_count);
        break;
    }
  }

  if (command == Command::List && file_count > 0)
    print_list_totals();
  else
    print(" %5d file(s)\n", file_count);
  close_archive_input();
}

}  // namespace ruvedi
