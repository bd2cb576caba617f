// Helpers of the extraction tests' setting (see extract_fixture.h).
#include "support/extract_fixture.h"

#include <unistd.h>

namespace ruvedi::test {

FixtureEntry stored(const std::string& name, std::string_view data, uint32_t stamp) {
  FixtureEntry entry;
  entry.header = file_header(name, stamp);
  entry.data = bytes_of(data);
  return entry;
}

std::set<std::string> tree_of(const fs::path& root) {
  std::set<std::string> names;
  // The iterator does not descend through symbolic links to folders, so each link appears once and
  // nothing below it is listed.
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    std::string name = item.path().lexically_relative(root).generic_string();
    // Checked before is_directory, which follows the link: otherwise a link to a folder would be
    // marked '/' instead of '@'.
    if (item.is_symlink()) {
      name += "@";
    } else if (item.is_directory()) {
      name += "/";
    }
    names.insert(name);
  }
  return names;
}

void give_to_nobody(const fs::path& path) {
  // A failed ASSERT here returns only from this helper; the calling test keeps running.
  ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;
}

}  // namespace ruvedi::test
