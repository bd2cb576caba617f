// The brief and verbose listings, and the per-mille ratio they share with the progress display.
#pragma once
#include <cstdint>

namespace ruvedi {

void list_entry();
void print_list_header();
void print_list_totals();
uint16_t ratio_per_mille(int32_t part, int32_t whole);
void format_attributes(char* output, uint16_t attributes);

}  // namespace ruvedi
