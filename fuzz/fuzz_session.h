// One fuzz input run as the program runs its archive, shared by the fuzz targets.
//
// Each input is an archive: the session puts 14000 zero bytes in front of it,
// as the packer does for a short stub, so the locator finds it at the start of
// its scan window and the fuzzer spends no mutations on filler. The bytes are
// opened with fmemopen as the archive stream, and the session walks the
// archive as the driver does: locate, main header, then for every file header
// select, list (brief and verbose in turn) and hand it to the target's action.
//
// Every fatal exit comes back to the session through exit_program
// (fuzz_program.cpp); an exit code other than 1 aborts, so the fuzzer keeps it
// as a finding, like a crash, a hang or a sanitizer report.
#pragma once
#include <cstddef>
#include <cstdint>

#include "control/options.h"
#include "files/entry_outcome.h"

namespace ruvedi::fuzz {

// Once per process: standard output to the null device, the CRC table, the
// exit handler, the pattern "*.*", and run options for command: no progress
// display, and garbled entries decoded with the password "Secret-42".
void set_up_session(Command command);

// Runs one input with action (test_entry or extract_entry with run_options) for every entry,
// then closes the stream and resets the program's state for the next input.
void run_session(const uint8_t* data, size_t size, EntryOutcome (*action)());

// Every header block checks the CRC-32 of its basic header, so nearly every
// mutation of a header field would stop at "Header data error". The targets'
// mutator therefore mutates as usual and then, most of the time, rewrites the
// CRC of each header block it can follow from the first header id on, so that
// sizes, flags, names and the other fields are fuzzed behind the check too.
// Returns the new size.
size_t mutate_archive(uint8_t* data, size_t size, size_t max_size, unsigned seed);

}  // namespace ruvedi::fuzz
