// Matching stored paths against the --exclude patterns (see exclude_list.h).
#include "pack/input/exclude_list.h"

#include <fnmatch.h>

namespace ruvedi::pack {

// Each glob is handled as a copy: every leading "./" is stripped and marks it anchored, so "././a"
// becomes "a", anchored. A bare "./" is kept as it stands, since the loop needs more than two
// bytes.
ExcludeList::ExcludeList(const std::vector<std::string>& globs) {
  for (std::string glob : globs) {
    bool anchored = false;
    while (glob.size() > 2 && glob.starts_with("./")) {
      glob.erase(0, 2);
      anchored = true;
    }
    // Every trailing '/' goes, so "cache//" becomes the folder-only pattern "cache". A lone "/"
    // stays whole and lands in any_.
    if (glob.size() > 1 && glob.ends_with('/')) {
      while (glob.size() > 1 && glob.ends_with('/')) glob.pop_back();
      folders_.push_back({glob, anchored});
    } else {
      any_.push_back({glob, anchored});
    }
  }
}

bool ExcludeList::excludes_any(std::string_view stored_path) const {
  return matches(any_, stored_path);
}

bool ExcludeList::excludes_folder(std::string_view stored_path) const {
  // A folder is also left out by any pattern that applies to every kind of entry.
  return matches(folders_, stored_path) || matches(any_, stored_path);
}

bool ExcludeList::matches(const std::vector<Pattern>& patterns, std::string_view stored_path) {
  if (patterns.empty()) return false;
  // A NUL-terminated copy lets each tail be handed to fnmatch as a pointer into the same string.
  std::string path(stored_path);
  // Every end of the path that begins a component: "a/b/c", "b/c", "c".
  for (size_t start = 0; start != std::string::npos;) {
    const char* tail = path.c_str() + start;
    for (const Pattern& pattern : patterns)
      if ((start == 0 || !pattern.anchored) && fnmatch(pattern.glob.c_str(), tail, 0) == 0) return true;
    size_t slash = path.find('/', start);
    // Stepping past each '/' gives the tails; for "a/b/c" they start at 0, 2 and 4, and npos ends
    // the loop.
    start = slash == std::string::npos ? slash : slash + 1;
  }
  return false;
}

}  // namespace ruvedi::pack
