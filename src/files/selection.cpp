// Selecting entries by DOS file name patterns: an optional path part (up to
// the last '\' or ':') compared with the entry's stored path, and a name part
// with '*' and '?' matched against the entry's own name; both without regard
// to the case of the letters a-z (patterns are upper-cased, stored names are not).
// The later parts of a file of 4 GiB and more (files/parts.h) follow their
// first part: the header right after a part, when it is a later part, is
// selected exactly when that part was, whatever its name (NAME.part2...).
#include "files/selection.h"

#include <cstring>

#include "archive/header_reader.h"
#include "console/console.h"
#include "console/print.h"

namespace ruvedi {

namespace {

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The first length bytes of name equal those of the upper-cased pattern, once
// name's letters are upper-cased too.
bool same_path_part(const char* name, const char* pattern, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (upper_ascii(name[i]) != pattern[i]) return false;
  return true;
}

}  // namespace

size_t skip_path_anchor(const char* path) {
  size_t at = 0;
  if (path[0] != 0 && path[1] == ':') at += 2;
  if (path[at] == '.') {
    if (path[at + 1] == '.' && path[at + 2] == '\\') at += 1;
    if (path[at + 1] == '\\') at += 1;
  }
  if (path[at] == '\\') at += 1;
  return at;
}

void normalize_pattern(char* output, const char* pattern) {
  format_text(output, 512, "%s", pattern + skip_path_anchor(pattern));
  to_upper_in_place(output);
}

size_t path_prefix_length(const char* text) {
  size_t length = 0;
  for (size_t i = 0; text[i]; ++i)
    if (text[i] == '\\' || text[i] == ':') length = i + 1;
  return length;
}

int match_wildcards(const char* name, const char* pattern) {
  if (strcmp(pattern, "*.*") == 0) return 1;
  while (*pattern) {
    if (*pattern == '*') {
      // '*' takes the rest of the name part up to its '.', and every pattern
      // character up to the pattern's next '.' goes with it uncompared.
      while (*name && *name != '.') ++name;
      while (*pattern && *pattern != '.') ++pattern;
    } else if (*pattern == '?') {
      if (*name && *name != '.') ++name;
      ++pattern;
    } else if (*pattern == '.' && *name == 0) {
      ++pattern;  // a '.' matches the end of a name without extension
    } else {
      if (upper_ascii(*name) != upper_ascii(*pattern)) return 0;
      ++name;
      ++pattern;
    }
  }
  return *name == 0 ? 1 : 0;
}

char* name_patterns[kMaxNamePatterns];
int name_pattern_count;

namespace {

uint32_t part_follower;  // the number of the header right after the last part met
int part_selected;       // and whether that part was selected

int select_by_patterns(uint16_t match_path) {
  char pattern[512];
  const EntryHeader& h = entry_header;
  for (int i = 0; i < name_pattern_count; ++i) {
    normalize_pattern(pattern, name_patterns[i]);
    size_t prefix = path_prefix_length(pattern);
    const char* name_part = pattern + prefix;
    bool selected;
    if (!match_path && prefix == 0) {
      selected = match_wildcards(h.short_name, name_part);
    } else {
      selected = h.name_offset == prefix && same_path_part(h.name, pattern, prefix) &&
                 match_wildcards(h.short_name, name_part);
    }
    if (selected) return i + 1;
  }
  return 0;
}

}  // namespace

int select_entry(uint16_t match_path) {
  const EntryRecords& r = entry_records;
  const uint32_t number = entry_header.number;
  if (!r.is_part || (r.part_offset != 0 && number != part_follower)) return select_by_patterns(match_path);
  if (r.part_offset == 0) part_selected = select_by_patterns(match_path);
  part_follower = number + 1;
  return part_selected;
}

}  // namespace ruvedi
