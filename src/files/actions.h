// The test and extract actions for one selected entry.
// Both return 1 when the entry's data was decoded (whatever the CRC verdict;
// for a directory entry, when a folder stands at its path), 0 when the entry
// was refused; either way the stream stands after its data.
#pragma once
#include <cstdint>

namespace ruvedi {

int test_entry();
int extract_entry();
int check_garbled();
void report_skipped();

// Extraction steps.
int check_overwrite(const char* output_path);
// Makes the missing folders of the path (its last component too, for a
// directory entry); false when one is missing afterwards: it could not be
// made or a file stands in its place ("Can't make directory" printed), or
// the question was answered No.
bool make_directories(const char* output_path, uint8_t file_type);
const char* next_path_separator(const char* position, uint8_t file_type);
// Nonzero when the archive-given part of an output path could leave the destination.
int is_unsafe_name(const char* name);

}  // namespace ruvedi
