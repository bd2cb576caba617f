// Unit tests of the pieces under extraction that need no archive: the check
// that keeps stored names inside the destination, the walk over path
// separators, the DOS date-time conversions and the file services on DOS paths.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "files/actions.h"
#include "platform/files.h"
#include "support/extraction_text.h"
#include "support/test_support.h"

namespace ruvedi {
namespace {

using test::TempDir;

TEST(UnsafeNameTest, RefusesNamesThatCouldLeaveTheDestination) {
  struct Case {
    const char* name;
    bool unsafe;
  };
  const Case cases[] = {
      {"A.TXT", false},
      {"SUB\\A.TXT", false},
      {"SUB/A.TXT", false},
      {".\\A.TXT", false},
      {"...\\A.TXT", false},  // three dots are a name, not the parent
      {"A..B\\..C", false},
      {"..A", false},
      {"", false},
      {"..", true},
      {"..\\A.TXT", true},
      {"../A.TXT", true},
      {"SUB\\..\\A.TXT", true},
      {"SUB\\..", true},
      {"A/../../X", true},
      {"A\\..//X", true},
      {"\\ETC\\X", true},
      {"/ETC/X", true},
      {"\\", true},
      {"C:X", true},
      {"C:\\X", true},
      {"SUB\\C:X", true},  // a drive anywhere is refused
      {"A:", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_unsafe_name(c.name) != 0, c.unsafe) << c.name;
  }
}

TEST(NextPathSeparatorTest, FindsEachDirectoryToMake) {
  struct Case {
    const char* path;
    uint8_t file_type;
    int expected;  // offset of the separator, or -1 for none
  };
  const Case cases[] = {
      {"SUB\\A.TXT", 0, 3},
      {"A.TXT", 0, -1},
      {"A.TXT", 1, -1},
      {"", 3, -1},
      {"SUB\\DIR", 3, 3},
      {"DIR", 3, 3},  // a directory entry's last component counts: the end of the path
      {"\\X", 0, 0},
  };
  for (const Case& c : cases) {
    const char* separator = next_path_separator(c.path, c.file_type);
    int offset = separator ? static_cast<int>(separator - c.path) : -1;
    EXPECT_EQ(offset, c.expected) << c.path << " type " << int(c.file_type);
  }
}

using test::dos_date_time;
using test::local_seconds;

TEST(DosDateTimeTest, ConvertsLocalTimeBothWays) {
  struct Case {
    int year, month, day, hour, minute, second;
  };
  const Case cases[] = {
      {1980, 1, 1, 0, 0, 0},
      {2001, 2, 3, 4, 5, 6},
      {2024, 7, 15, 13, 30, 58},  // summer time where the zone has it
      {2107, 12, 31, 23, 59, 58},
  };
  for (const Case& c : cases) {
    uint32_t packed = dos_date_time(c.year, c.month, c.day, c.hour, c.minute, c.second);
    int64_t seconds = local_seconds(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(platform::dos_date_time_to_unix(packed), seconds) << c.year;
    EXPECT_EQ(platform::unix_to_dos_date_time(seconds), packed) << c.year;
  }
  // Odd seconds are kept to the two-second step below them.
  EXPECT_EQ(platform::unix_to_dos_date_time(local_seconds(2001, 2, 3, 4, 5, 7)),
            dos_date_time(2001, 2, 3, 4, 5, 6));
}

TEST(DosDateTimeTest, TimesOutsideTheDosRangeReadAsZero) {
  EXPECT_EQ(platform::unix_to_dos_date_time(local_seconds(1979, 12, 31, 23, 59, 59)), 0u);
  EXPECT_EQ(platform::unix_to_dos_date_time(local_seconds(2108, 1, 1, 0, 0, 0)), 0u);
  EXPECT_EQ(platform::unix_to_dos_date_time(0), 0u);  // 1970
}

// The file services take DOS spellings relative to the current directory.
class FileServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(saved_cwd_), 0); }
  mode_t mode_of(const char* host_path) {
    struct stat status;
    EXPECT_EQ(stat(host_path, &status), 0) << host_path;
    return status.st_mode & 07777;
  }

  TempDir dir_;
  char saved_cwd_[4096];
};

TEST_F(FileServicesTest, DirectoriesAreNeverOpenedOrDeletedAsFiles) {
  ASSERT_TRUE(platform::make_directory("SUB"));
  EXPECT_FALSE(platform::make_directory("SUB"));  // it exists
  for (platform::OpenMode mode : {platform::OpenMode::Read, platform::OpenMode::Update, platform::OpenMode::Write}) {
    EXPECT_EQ(platform::open_file("SUB", mode), -1) << static_cast<int>(mode);
  }
  EXPECT_NE(platform::remove_file("SUB"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "SUB"));

  uint16_t attributes = 0;
  ASSERT_TRUE(platform::get_attributes("SUB", &attributes));
  EXPECT_EQ(attributes & 0x10, 0x10);
  EXPECT_FALSE(platform::get_attributes("NONE", &attributes));
}

TEST_F(FileServicesTest, PathsAreMappedFromDosSpelling) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  int file = platform::open_file("C:SUB\\New.Txt", platform::OpenMode::Write);
  ASSERT_GE(file, 0);
  ASSERT_TRUE(platform::write_file(file, "x", 1));
  ASSERT_TRUE(platform::close_file(file));
  EXPECT_EQ(test::read_text(dir_ / "sub" / "New.Txt"), "x");
  uint16_t attributes = 0xFFFF;
  ASSERT_TRUE(platform::get_attributes("SUB\\NEW.TXT", &attributes));
  EXPECT_EQ(attributes, 0);
  EXPECT_EQ(platform::remove_file("sub\\new.txt"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "sub" / "New.Txt"));
}

TEST_F(FileServicesTest, ReadOnlyBitIsTheWritePermission) {
  test::write_file(dir_ / "A.TXT", "a");
  ASSERT_EQ(chmod("A.TXT", 0664), 0);

  ASSERT_TRUE(platform::set_attributes("A.TXT", 0x21));
  EXPECT_EQ(mode_of("A.TXT"), 0444u);  // every write permission goes
  uint16_t attributes = 0;
  ASSERT_TRUE(platform::get_attributes("A.TXT", &attributes));
  EXPECT_EQ(attributes, 0x01);

  ASSERT_TRUE(platform::set_attributes("A.TXT", 0x20));
  EXPECT_EQ(mode_of("A.TXT"), 0644u);  // the owner may write again
  ASSERT_TRUE(platform::get_attributes("A.TXT", &attributes));
  EXPECT_EQ(attributes, 0);

  // Hidden and system have no counterpart here.
  ASSERT_TRUE(platform::set_attributes("A.TXT", 0x06));
  EXPECT_EQ(mode_of("A.TXT"), 0644u);

  // A read-only directory would stop files being made in it, which DOS never does.
  ASSERT_EQ(mkdir("DIR", 0755), 0);
  EXPECT_TRUE(platform::set_attributes("DIR", 0x01));
  EXPECT_EQ(mode_of("DIR"), 0755u);
  EXPECT_FALSE(platform::set_attributes("NONE", 0x01));
}

TEST_F(FileServicesTest, DateTimeOfAnOpenFile) {
  test::write_file(dir_ / "A.TXT", "a");
  const uint32_t stamp = dos_date_time(2001, 2, 3, 4, 5, 6);
  int file = platform::open_file("A.TXT", platform::OpenMode::Update);
  ASSERT_GE(file, 0);
  ASSERT_TRUE(platform::set_file_date_time(file, stamp));
  EXPECT_EQ(platform::get_file_date_time(file), stamp);
  platform::close_file(file);

  struct stat status;
  ASSERT_EQ(stat("A.TXT", &status), 0);
  EXPECT_EQ(status.st_mtime, local_seconds(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(status.st_atime, local_seconds(2001, 2, 3, 4, 5, 6));
}

}  // namespace
}  // namespace ruvedi
