// Selecting entries by the command line's name patterns.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvedi {

inline constexpr int kMaxNamePatterns = 64;

// The patterns of the command line, filled by the control layer: distinct,
// upper-cased, in order of first appearance ("*.*" when none was given).
extern char* name_patterns[kMaxNamePatterns];
extern int name_pattern_count;

// 0 when no pattern selects the current entry, else the 1-based position of
// the first that does. A pattern without a path part matches the entry's own
// name wherever it is stored, unless match_path (the p switch) is set.
int select_entry(uint16_t match_path);

// The position in path at which its relative part begins: one drive, one
// leading ".\" or "..\", one leading "\" are stepped over.
size_t skip_path_anchor(const char* path);
void normalize_pattern(char* output, const char* pattern);
size_t path_prefix_length(const char* text);
int match_wildcards(const char* name, const char* pattern);

}  // namespace ruvedi
