// The --exclude patterns: which stored paths the walk leaves out.
//
// A pattern is a shell glob (fnmatch, where '*' also matches '/'). It excludes
// a path when it matches the whole stored path or any end of it that starts
// after a '/': "*.o" and "x.o" exclude "src/x.o", "build" excludes the folder
// "app/build" (and so everything in it, which the walk then never reads), and
// "docs/*.tmp" excludes "site/docs/a.tmp". A pattern ending in '/' ("cache/")
// excludes folders only.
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
  static bool matches(const std::vector<std::string>& globs, std::string_view stored_path);

  std::vector<std::string> any_;      // patterns for every kind of entry
  std::vector<std::string> folders_;  // patterns that ended in '/', without it
};

}  // namespace ruvedi::pack
