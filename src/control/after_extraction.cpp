// The command after extraction. It runs only after an extraction that ended
// without an error, with the user's Yes to "Run CMD? " (or y). Once an
// extraction of an archive with a command has begun (past "Continue
// extraction?"), every other way out says in one line, from the exit
// handler, why it was not run: "Command not run: errors found" when errors
// were counted (the main header's damaged record among them), otherwise
// "Command not run: extraction stopped" (a Quit, a break, a fatal error).
// The answer No to "Run CMD? " ends the run without a further word and with
// exit code 0, since the files are out as asked; Quit there ends it with 1.
//
// The command's environment adds RUVEDI_ARCHIVE, the full host path of the
// self-extracting file, and RUVEDI_PWD, the folder the program was started
// in, so that an installer can find what lies beside it. The command shares
// standard output with the program: with q, the null device.
//
// The temporary folder's name is "ruvedi-" and 16 hexadecimal digits from the
// system's random bytes for the process (platform/temporary_folder.h): 64 of
// their 128 bits per name, and two more names (from overlapping bits) when one
// exists already.
#include "control/after_extraction.h"

#include <cerrno>
#include <cstring>

#include "archive/extension_records.h"
#include "archive/header_reader.h"
#include "console/break_poll.h"
#include "console/console.h"
#include "console/print.h"
#include "console/printable.h"
#include "platform/folder_walk.h"
#include "platform/process.h"
#include "platform/program.h"
#include "platform/standard_output.h"
#include "platform/code_placement.h"
#include "platform/temporary_folder.h"

namespace ruvedi {

namespace {

bool command_due;  // an extraction of an archive with a command has begun

const char* temporary_base;   // platform::temporary_parent()
char temporary_name[24];      // of the folder made there
// The variables added to the command's environment.
char start_variable[4200];    // "RUVEDI_PWD=" and the folder the program was started in
char archive_variable[8300];  // "RUVEDI_ARCHIVE=" and the full path of its file

// The private folder becomes the current folder, into which an extraction
// without a destination goes, and in which the command runs.
RUVEDI_AFTER_REGION [[gnu::noinline]] void make_temporary_folder() {
  const char* base = platform::temporary_parent();
  temporary_base = base;
  const uint8_t* random = platform::random_bytes();
  int made = random ? -EEXIST : -EINVAL;
  for (int attempt = 0; made == -EEXIST && attempt < 3; ++attempt) {
    uint64_t bits;
    memcpy(&bits, random + 4 * attempt, sizeof bits);
    // In two halves: a long may hold only 32 bits (on Windows).
    format_text(temporary_name, sizeof temporary_name, "ruvedi-%08X%08X", static_cast<unsigned>(bits >> 32),
                static_cast<unsigned>(bits));
    made = platform::make_private_folder(base, temporary_name);
  }
  if (made < 0)
    fatal_error("Can't make directory %s%c%s", printable(base), platform::kHostSeparator, printable(temporary_name));
  if (made > 0)
    print("%s is mounted noexec: if the command fails there, set TMPDIR to another folder\n", printable(base));
}

}  // namespace

void check_archive_command(Command command) {
  if (command == Command::List || !archive_command.damaged) return;
  print("Bad extension record for %s\n", printable(entry_header.name));
  count_one(error_count);
}

RUVEDI_AFTER_REGION [[gnu::noinline]] void prepare_archive_command() {
  if (!archive_command.present) return;
  command_due = true;
  // Before the temporary folder becomes the current one.
  const char* start = platform::current_folder_path();
  const char* own = platform::own_file_host_path();
  bool relative = !platform::is_full_host_path(own);
  format_text(start_variable, sizeof start_variable, "RUVEDI_PWD=%s", start);
  format_text(archive_variable, sizeof archive_variable, "RUVEDI_ARCHIVE=%s%s%s", relative ? start : "",
              relative ? "/" : "", own);
  if ((archive_command.flags & kCommandFlagTemporaryFolder) && run_options.destination[0] == 0)
    make_temporary_folder();
}

RUVEDI_AFTER_REGION [[gnu::noinline]] void run_archive_command(char* const* arguments) {
  if (!command_due) return;
  poll_break();  // a break during the last entry's end still stops it
  command_due = false;
  // Refused before the question: nothing is asked that cannot be done.
  if (const char* refused = platform::argument_refused(arguments)) {
    print("Command not run: the shell would act on argument %s\n", printable(refused));
    platform::exit_program(127);
  }
  if (!run_options.assume_yes) {
    print("Run %s? ", printable(archive_command.text));
    if (!ask_yes_no()) platform::exit_program(0);
  }
  // The destination (empty: the current folder, the temporary one too) is
  // walked as the extraction walked it, and becomes the current folder.
  const char* destination = run_options.destination;
  platform::follow_links_within(strlen(destination));
  if (!platform::enter_folder(destination)) fatal_error("Can't enter %s", printable(destination));
  platform::flush_standard_output();
  platform::exit_program(platform::run_shell(archive_command.text, arguments, archive_variable, start_variable));
}

RUVEDI_AFTER_REGION [[gnu::noinline]] void finish_archive_command() {
  if (command_due) print("Command not run: %s\n", error_count ? "errors found" : "extraction stopped");
  if (!platform::remove_private_folder())
    print("Can't remove %s%c%s\n", printable(temporary_base), platform::kHostSeparator, printable(temporary_name));
}

}  // namespace ruvedi
