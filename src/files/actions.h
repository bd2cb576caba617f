// The test and extract actions for one selected entry.
// Both return 1 when the entry's data was decoded (whatever the CRC verdict),
// 0 when the entry was refused; either way the stream stands after its data.
#pragma once
#include <cstdint>

namespace ruvedi {

int test_entry();
int extract_entry();
int check_garbled();
void report_skipped();

// Extraction steps.
int check_overwrite(const char* output_path);
void make_directories(const char* output_path, uint8_t file_type);
const char* next_path_separator(const char* position, uint8_t file_type);
// Nonzero when the archive-given part of an output path could leave the destination.
int is_unsafe_name(const char* name);

}  // namespace ruvedi
