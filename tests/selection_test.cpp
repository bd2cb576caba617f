// Selecting entries by name patterns: the wildcard matcher, the anchor and
// path-part helpers, and select_entry over a set of stored names, with and
// without the p switch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/header_reader.h"
#include "files/selection.h"

namespace ruvedi {
namespace {

// Each case lists names that must give 1 and names that must give 0. Outside the whole-pattern
// "*.*", a '*' does not cross a '.', so "*" misses "READ.ME". A '?' may also match nothing, as "?"
// matching "" shows.
TEST(MatchWildcards, Table) {
  const struct {
    const char* pattern;
    std::vector<const char*> matches;
    std::vector<const char*> misses;
  } cases[] = {
      {"*.*", {"README", "READ.ME", "A.B.C", ""}, {}},
      {"*", {"README", ""}, {"READ.ME"}},
      {"*.", {"README", "README."}, {"READ.ME"}},
      {"*.TXT", {"A.TXT", "a.txt", ".TXT"}, {"A.B.TXT", "A.TXTS", "A"}},
      {"A*B.C", {"A.C", "AB.C", "AXYZ.C"}, {"B.C"}},
      {"AB?.C", {"AB.C", "ABX.C"}, {"ABXY.C"}},
      {"*.T?T", {"A.TXT"}, {"A.TT", "A.TXXT"}},
      {"*.?", {"A", "A.", "A.B"}, {"A.BC"}},
      {"ABC.*", {"ABC", "ABC.", "ABC.TXT"}, {"ABC.D.E", "ABCD"}},
      {"A*", {"A", "ABC"}, {"A.TXT"}},
      {"ABC", {"ABC", "abc"}, {"ABC.TXT", "AB"}},
      {"?", {"A", ""}, {"AB", "."}},
      {"", {""}, {"A"}},
      // Only a-z are folded; other bytes compare as they are.
      {"\xE4.TXT", {"\xE4.txt"}, {"\xC4.TXT"}},
      {"*.*X", {"A.B"}, {}},  // "*.*" only when it is the whole pattern; else '*' runs to the '.'
  };
  for (const auto& c : cases) {
    // The name comes first and the pattern second.
    for (const char* name : c.matches) EXPECT_EQ(match_wildcards(name, c.pattern), 1) << c.pattern << " / " << name;
    for (const char* name : c.misses) EXPECT_EQ(match_wildcards(name, c.pattern), 0) << c.pattern << " / " << name;
  }
}

// The returned offset skips one drive prefix and then one leading "\", ".\" or "..\". So
// "..\..\A.TXT" keeps its second "..\", and ".A" keeps its dot because no backslash follows it.
TEST(SkipPathAnchor, Table) {
  const struct {
    const char* text;
    const char* relative;
  } cases[] = {
      {"C:\\SUB\\A.TXT", "SUB\\A.TXT"},
      {"C:A.TXT", "A.TXT"},
      {".\\A.TXT", "A.TXT"},
      {"..\\A.TXT", "A.TXT"},
      {"C:..\\SUB\\", "SUB\\"},
      {"\\SUB\\A.TXT", "SUB\\A.TXT"},
      {"..\\..\\A.TXT", "..\\A.TXT"},
      {"\\\\A", "\\A"},
      {".A", ".A"},
      {"..A", "..A"},
      {".", "."},
      {"..", ".."},
      {"", ""},
      {"A", "A"},
      {"1:X", "X"},  // any first character makes a drive
      {"C:", ""},
  };
  for (const auto& c : cases) {
    size_t at = skip_path_anchor(c.text);
    // Checking the offset first keeps the pointer arithmetic below inside the string.
    ASSERT_LE(at, std::strlen(c.text)) << c.text;
    EXPECT_STREQ(c.text + at, c.relative) << c.text;
  }
}

// The length runs up to and including the rightmost '\' or ':'. For example, "A:B\C" gives 4,
// while '/' does not separate, so "SUB/A.TXT" gives 0.
TEST(PathPrefixLength, RightmostBackslashOrColon) {
  const struct {
    const char* text;
    size_t length;
  } cases[] = {{"A.TXT", 0}, {"SUB\\A.TXT", 4}, {"A\\B\\", 4}, {"C:A.TXT", 2},
               {"A\\B:C", 4}, {"A:B\\C", 4}, {"SUB/A.TXT", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(path_prefix_length(c.text), c.length) << c.text;
}

// The anchor is stepped over as in skip_path_anchor, and only a-z are upper-cased, so byte 0xE4
// passes through unchanged.
TEST(NormalizePattern, StepsOverTheAnchorAndUpperCases) {
  char out[512];
  normalize_pattern(out, "c:\\sub\\*.txt");
  EXPECT_STREQ(out, "SUB\\*.TXT");
  normalize_pattern(out, "..\\..\\a\xE4.b");
  EXPECT_STREQ(out, "..\\A\xE4.B");
}

// select_entry over stored names: the current header is set as the reader
// leaves it (name with '\' separators, name_offset at the own name).
class SelectEntry : public ::testing::Test {
 protected:
  // The names mix cases and depths. They include "SUB\", whose own name is empty, a name under
  // "..", and bytes above 0x7F in path parts.
  static std::vector<std::string> stored_names() {
    return {"A.TXT",       "a.txt",      "README",     "SUB\\B.TXT", "SUB\\A.TXT",
            "sub\\a.txt",  "SUB\\DEEP\\A.TXT", "X\\SUB\\A.TXT", "..\\A.TXT", "SUB\\",
            "Docs\\Api\\Ref.md", "docs\\Guide.md", "D\xC4\\X.TXT", "d\xE4\\Y.TXT"};
  }

  // The header is set up the way the reader leaves it. For "SUB\DEEP\A.TXT" the last backslash is
  // at index 8, so name_offset is 9 and short_name is "A.TXT". For "SUB\" short_name is "".
  void set_entry(const std::string& name) {
    std::snprintf(entry_header.name, sizeof entry_header.name, "%s", name.c_str());
    size_t slash = name.rfind('\\');
    entry_header.name_offset = slash == std::string::npos ? 0 : static_cast<uint16_t>(slash + 1);
    entry_header.short_name = entry_header.name + entry_header.name_offset;
  }

  // The strings live in storage_ so that the pointers placed in the global name_patterns stay
  // valid. Each call rewrites all the pointers because reassigning storage_ may move the strings.
  void set_patterns(const std::vector<std::string>& patterns) {
    storage_ = patterns;
    name_pattern_count = static_cast<int>(storage_.size());
    for (size_t i = 0; i < storage_.size(); ++i) name_patterns[i] = storage_[i].data();
  }

  // The result keeps the stored_names order, so every expected list must follow that order.
  std::vector<std::string> selected(const std::vector<std::string>& patterns, bool match_path) {
    set_patterns(patterns);
    std::vector<std::string> result;
    for (const std::string& name : stored_names()) {
      set_entry(name);
      if (select_entry(match_path ? 1 : 0) != 0) result.push_back(name);
    }
    return result;
  }

  // The count is cleared because storage_, which the global pointers point into, goes away with
  // the fixture.
  void TearDown() override { name_pattern_count = 0; }

  std::vector<std::string> storage_;
};

using Names = std::vector<std::string>;

// Without p, a pattern with no path part compares only the own name; with p, it selects only
// top-level names. "*" selects "README" and "SUB\" because each of their own names lacks a dot.
TEST_F(SelectEntry, PatternsAgainstStoredNames) {
  const Names all = stored_names();
  // The path part is compared without regard to the case of a-z, like the name part.
  const Names sub_txt{"SUB\\B.TXT", "SUB\\A.TXT", "sub\\a.txt"};
  const struct {
    Names patterns;
    bool match_path;
    Names expected;
  } cases[] = {
      {{"*.*"}, false, all},
      {{"*.*"}, true, {"A.TXT", "a.txt", "README"}},
      {{"*.TXT"}, false, {"A.TXT", "a.txt", "SUB\\B.TXT", "SUB\\A.TXT", "sub\\a.txt",
                          "SUB\\DEEP\\A.TXT", "X\\SUB\\A.TXT", "..\\A.TXT", "D\xC4\\X.TXT",
                          "d\xE4\\Y.TXT"}},
      {{"*.TXT"}, true, {"A.TXT", "a.txt"}},
      {{"SUB\\*.*"}, false, {"SUB\\B.TXT", "SUB\\A.TXT", "sub\\a.txt", "SUB\\"}},
      {{"SUB\\*.*"}, true, {"SUB\\B.TXT", "SUB\\A.TXT", "sub\\a.txt", "SUB\\"}},
      {{"SUB\\*.TXT"}, false, sub_txt},
      {{"C:\\SUB\\*.TXT"}, false, sub_txt},
      {{".\\SUB\\*.TXT"}, false, sub_txt},
      {{"..\\SUB\\*.TXT"}, false, sub_txt},
      {{"\\SUB\\*.TXT"}, false, sub_txt},
      {{"C:*.TXT"}, false, {"A.TXT", "a.txt", "SUB\\B.TXT", "SUB\\A.TXT", "sub\\a.txt",
                            "SUB\\DEEP\\A.TXT", "X\\SUB\\A.TXT", "..\\A.TXT", "D\xC4\\X.TXT",
                            "d\xE4\\Y.TXT"}},
      {{"..\\..\\A.TXT"}, false, {"..\\A.TXT"}},
      {{"SUB\\A.TXT"}, false, {"SUB\\A.TXT", "sub\\a.txt"}},
      {{"DOCS\\*.MD"}, false, {"docs\\Guide.md"}},
      {{"docs\\api\\*.*"}, false, {"Docs\\Api\\Ref.md"}},
      // Only a-z have a case: other bytes are compared as they are.
      {{"D\xC4\\*.*"}, false, {"D\xC4\\X.TXT"}},
      {{"A.TXT"}, true, {"A.TXT", "a.txt"}},
      {{"SUB/A.TXT"}, false, {}},
      {{"SUB\\"}, false, {"SUB\\"}},
      {{"*"}, false, {"README", "SUB\\"}},
      {{"README", "SUB\\B.TXT"}, false, {"README", "SUB\\B.TXT"}},
      {{"NOTHING.*"}, false, {}},
  };
  for (const auto& c : cases) {
    // Only the first pattern labels a failure, so a case's patterns should differ in their first
    // entry.
    std::string label = c.patterns.front() + (c.match_path ? " with p" : "");
    EXPECT_EQ(selected(c.patterns, c.match_path), c.expected) << label;
  }
}

// The result is the 1-based position of the first pattern that selects the entry, or 0.
// "SUB\A.TXT" misses "*.DOC" and is selected by "C:*.TXT", so it gives 2 even though "*.TXT" would
// select it too.
TEST_F(SelectEntry, ResultIsThePositionOfTheFirstSelectingPattern) {
  set_patterns({"*.DOC", "C:*.TXT", "*.TXT"});
  set_entry("SUB\\A.TXT");
  EXPECT_EQ(select_entry(0), 2);
  set_entry("X.DOC");
  EXPECT_EQ(select_entry(0), 1);
  set_entry("X.BIN");
  EXPECT_EQ(select_entry(0), 0);
}

}  // namespace
}  // namespace ruvedi
