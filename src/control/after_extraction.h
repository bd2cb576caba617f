// The command an archive carries (its X record, archive/header_reader.h):
// asked about and run after an extraction that ended without an error, in
// the destination folder or in a private temporary folder made for it.
#pragma once

#include "control/options.h"

namespace ruvedi {

// Right after the main header is shown: for a test or an extraction, a
// damaged record in the main header gives one line, "Bad extension record
// for NAME" (the archive's stored name), and one error. A listing says nothing.
void check_archive_command(Command command);

// Before an extraction's first entry, when the archive has a command: from
// here on every way out says that it was not run. With the temporary-folder
// flag and no destination on the command line, the new folder becomes the
// destination (one line first when its file system is mounted noexec).
void prepare_archive_command();

// After an extraction without errors: asks "Run CMD? " (unless y), runs it
// with arguments (a list ending in a null) as its "$@" and ends the program
// with its exit code. Returns at once when there is no command to run.
void run_archive_command(char* const* arguments);

// For the exit handler: the line that says why the command was not run, if
// it was due; then the temporary folder is removed.
void finish_archive_command();

}  // namespace ruvedi
