// The test and extract actions for one selected entry. Each is handed the
// settings it needs (filled from the command line by the control layer) and
// returns what became of the entry, which the driver counts; either way the
// stream stands after the entry's data.
#pragma once
#include <cstdint>

#include "archive/header_reader.h"
#include "files/entry_data.h"
#include "files/parts.h"
#include "platform/output_file.h"

namespace ruvedi {

// What the extract action needs beyond decoding.
struct ExtractSettings : DecodeSettings {
  uint16_t skip_time_check;  // c
  uint16_t freshen;          // f
  uint16_t only_new;         // n
  uint16_t update;           // u
  uint16_t assume_yes;       // y: every question is answered Yes
  uint16_t with_paths;       // x (or no command): the stored path is kept
  char destination[512];     // prefix of every output path, as typed, with '\' separators; empty: current directory
};

EntryOutcome test_entry(const DecodeSettings& settings);
EntryOutcome extract_entry(const ExtractSettings& settings);
// kSkip after "File is encrypted, Skipped NAME" when the entry is garbled and
// no password was given; the data has then been passed over.
Decision check_garbled(const DecodeSettings& settings);
void report_skipped();

// The start of every entry tested or extracted: a file in parts not continued
// is given up ("Missing parts of NAME"), then "Bad extension record for NAME"
// when a record of the entry's was ignored (archive/header_reader.h); a part
// that continues nothing is refused ("Part out of sequence, Skipped NAME"),
// and one of a file given up passed over ("Skipped NAME"), with its data.
// Each failure adds one error to errors (2 each, as outcomes count them).
// Returns what the entry is among the parts of a large file: from kStray
// on, the entry is done with.
PartStep begin_entry(unsigned* errors);
// The outcome with errors added (2 for each, as outcomes count them).
inline EntryOutcome with_errors(EntryOutcome outcome, unsigned errors) {
  return static_cast<EntryOutcome>(static_cast<unsigned>(outcome) + errors);
}
// Extraction steps.
// The output path of the current entry (destination and stored name, or
// short name without paths) in a static buffer; nullptr when the stored name
// could leave the destination ("Unsafe path, Skipped NAME" when report is
// set) or the path would be too long ("Can't open PATH", "Skipped NAME"): the
// data is then passed over.
const char* build_output_path(const ExtractSettings& settings, bool report);
// What the entry's DOS attributes ask of the new file's write permissions:
// read-only takes them away; otherwise a record's bits are kept as they are,
// and without one the owner may write. Entries from other systems keep what
// their record or the system gives.
platform::ReadOnly read_only_rule(const EntryHeader& entry);
// The entry's modification time: its A record's, else its DOS date-time's.
struct EntryTime {
  int64_t seconds;
  uint32_t nanoseconds;
};
EntryTime entry_time();
// The overwrite rules for what stands at the output path; kSkip after their
// message (the caller adds "Skipped"). apply_overwrite_rules: the same for
// what was seen there last (by check_overwrite, or when the file was put in place).
Decision check_overwrite(const char* output_path, const ExtractSettings& settings);
Decision apply_overwrite_rules(const char* output_path, const ExtractSettings& settings);
// Makes the missing folders of the path (its last component too, for a
// directory entry, with the permission bits last_mode), asking first unless
// assume_yes; false when one is missing afterwards: it could not be made or a
// file stands in its place ("Can't make directory" printed), or the question
// was answered No.
bool make_directories(const char* output_path, uint8_t file_type, uint16_t assume_yes, unsigned last_mode);
const char* next_path_separator(const char* position, uint8_t file_type);
// Nonzero when the archive-given part of an output path could leave the destination.
int is_unsafe_name(const char* name);

}  // namespace ruvedi
