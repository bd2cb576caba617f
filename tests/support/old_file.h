// An existing file of the user's that a failed or refused extraction must
// leave exactly as it was: its bytes, permission bits and date-time.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/extraction_text.h"
#include "support/test_support.h"

namespace ruvedi::test {

struct OldFile {
  std::string bytes = "the user's own file";
  mode_t mode = 0640;
  int64_t mtime = local_seconds(1999, 12, 31, 23, 59, 58);

  void make(const fs::path& path) const {
    write_file(path, bytes);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(set_modification_time(path, mtime));
  }
  // Still a regular file there, not a link to one.
  void expect_intact(const fs::path& path) const {
    struct stat status = {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0) << path;
    EXPECT_TRUE(S_ISREG(status.st_mode)) << path;
    EXPECT_EQ(status.st_mode & 07777, mode) << path;
    EXPECT_EQ(status.st_mtime, mtime) << path;
    EXPECT_EQ(read_text(path), bytes) << path;
  }
};

}  // namespace ruvedi::test
