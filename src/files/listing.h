// The brief and verbose listings, and the per-mille ratio they share with the progress display.
#pragma once
#include <cstdint>

namespace ruvedi {

struct ListSettings {
  uint16_t verbose_list;        // v: the verbose form
  uint16_t show_ansi_comments;  // a: comments with their control characters
};

// One entry's line (or block); the column headers first when it is the first.
void list_entry(const ListSettings& settings, bool first);
void print_list_header(uint16_t verbose);
// The totals of the entries listed, file_count of them.
void print_list_totals(uint16_t file_count);
uint16_t ratio_per_mille(int32_t part, int32_t whole);
void format_attributes(char* output, uint16_t attributes);

}  // namespace ruvedi
