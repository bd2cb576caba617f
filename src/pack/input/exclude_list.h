// The --exclude patterns: which stored paths the walk leaves out.
//
// A pattern is a shell glob (fnmatch, where '*' also matches '/'). It excludes
// a path when it matches the whole stored path or any end of it that starts
// after a '/': "*.o" and "x.o" exclude "src/x.o", "build" excludes the folder
// "app/build" (and so everything in it, which the walk then never reads), and
// "docs/*.tmp" excludes "site/docs/a.tmp". A pattern ending in '/' ("cache/")
// excludes folders only. A pattern beginning with "./" ("./app/build") is
// anchored: it must match the whole stored path, as the user sees it from
// where the INPUTs are named.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ruvedi::pack {

class ExcludeList {
 public:
  ExcludeList() = default;
  explicit ExcludeList(const std::vector<std::string>& globs);

  // Whether a pattern that applies to anything excludes stored_path; asked
  // before the walk looks at the path at all.
  bool excludes_any(std::string_view stored_path) const;
  // Whether a pattern that applies to folders excludes the folder stored_path.
  bool excludes_folder(std::string_view stored_path) const;

 private:
  struct Pattern {
    std::string glob;  // without the "./" and the '/' at the end
    bool anchored;     // matched against the whole path only
  };
  static bool matches(const std::vector<Pattern>& patterns, std::string_view stored_path);

  std::vector<Pattern> any_;      // patterns for every kind of entry
  std::vector<Pattern> folders_;  // patterns that ended in '/'
};

}  // namespace ruvedi::pack
