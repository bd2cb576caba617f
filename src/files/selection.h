// Selecting entries by the command line's name patterns.
#pragma once
#include <cstddef>

namespace ruvedi {

// 0 when no pattern selects the current entry, else the 1-based pattern position.
int select_entry();

// The position in path at which its relative part begins: one drive, one
// leading ".\" or "..\", one leading "\" are stepped over.
size_t skip_path_anchor(const char* path);
void normalize_pattern(char* output, const char* pattern);
size_t path_prefix_length(const char* text);
int match_wildcards(const char* name, const char* pattern);

}  // namespace ruvedi
