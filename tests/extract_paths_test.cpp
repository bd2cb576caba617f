// Unit tests of the pieces under extraction that need no archive: the check
// that keeps stored names inside the destination, the walk over path
// separators, the DOS date-time conversions and the file services on DOS
// paths: the lookup of names without regard to case, what stands at a path,
// the folders walked by descriptor and the links followed on the way, and the
// output file that replaces its target only when complete, and nothing that
// appeared meanwhile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "archive/dos_date_time.h"
#include "files/actions.h"
#include "platform/files.h"
#include "platform/folder_walk.h"
#include "platform/output_file.h"
#include "support/extract_fixture.h"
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
    EXPECT_EQ(dos_date_time_to_unix(packed), seconds) << c.year;
    EXPECT_EQ(unix_to_dos_date_time(seconds), packed) << c.year;
  }
  // Odd seconds are kept to the two-second step below them.
  EXPECT_EQ(unix_to_dos_date_time(local_seconds(2001, 2, 3, 4, 5, 7)),
            dos_date_time(2001, 2, 3, 4, 5, 6));
}

TEST(DosDateTimeTest, TimesOutsideTheDosRangeReadAsZero) {
  EXPECT_EQ(unix_to_dos_date_time(local_seconds(1979, 12, 31, 23, 59, 59)), 0u);
  EXPECT_EQ(unix_to_dos_date_time(local_seconds(2108, 1, 1, 0, 0, 0)), 0u);
  EXPECT_EQ(unix_to_dos_date_time(0), 0u);  // 1970
}

TEST(DosDateTimeTest, FieldsOutOfRangeCarryOverAsOnACalendar) {
  // Every field as stored, whatever its range: the moment is the one the
  // calendar gives when the excess carries over (month 0 is December of the
  // year before, day 0 the last day of the month before, hour 31 the next
  // day's 7 o'clock), which local_seconds' mktime computes the same way.
  struct Case {
    const char* what;
    int year, month, day, hour, minute, half_seconds;
  };
  const Case cases[] = {
      {"zero", 1980, 0, 0, 0, 0, 0},
      {"month 0", 2001, 0, 3, 4, 5, 3},
      {"month 15", 2001, 15, 3, 4, 5, 3},
      {"day 0", 2001, 2, 0, 4, 5, 3},
      {"31 April", 2001, 4, 31, 4, 5, 3},
      {"30 February of a leap year", 2004, 2, 30, 0, 0, 0},
      {"29 February 2100", 2100, 2, 29, 0, 0, 0},
      {"hour 31, minute 63, 62 seconds", 2001, 2, 3, 31, 63, 31},
      {"the last moment", 2107, 15, 31, 31, 63, 31},
  };
  for (const Case& c : cases) {
    uint32_t packed = dos_date_time(c.year, c.month, c.day, c.hour, c.minute, c.half_seconds * 2);
    EXPECT_EQ(dos_date_time_to_unix(packed),
              local_seconds(c.year, c.month, c.day, c.hour, c.minute, c.half_seconds * 2))
        << c.what;
  }
}

// The file services take DOS spellings relative to the current directory.
class FileServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    platform::forget_folders();  // the folders and listings of another test's folder
    platform::follow_links_within(0);
  }
  void TearDown() override {
    platform::output_discard();
    platform::forget_folders();
    ASSERT_EQ(chdir(saved_cwd_), 0);
  }
  static mode_t mode_of(const char* host_path) {
    struct stat status;
    EXPECT_EQ(lstat(host_path, &status), 0) << host_path;
    return status.st_mode & 07777;
  }
  static std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) names.insert(item.path().filename());
    return names;
  }
  static std::set<std::string> names_here() { return names_in("."); }
  static platform::PathStatus query(const char* dos_path) {
    platform::PathStatus status;
    platform::query_path(dos_path, &status);
    return status;
  }
  // Writes text as the new version of dos_path, as an extraction does.
  static platform::OutputEnd put(const char* dos_path, std::string_view text,
                                 platform::ReadOnly read_only = platform::ReadOnly::kAsTheSystemGives,
                                 uint32_t stamp = dos_date_time(2001, 2, 3, 4, 5, 6)) {
    platform::PathStatus target = query(dos_path);
    EXPECT_TRUE(platform::output_open(dos_path, target, read_only)) << dos_path;
    EXPECT_TRUE(platform::output_write(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return platform::output_finish(dos_date_time_to_unix(stamp), target);
  }

  TempDir dir_;
  char saved_cwd_[4096];
};

TEST_F(FileServicesTest, WhatStandsAtAPathIsSeenWithoutFollowingLinks) {
  test::write_file(dir_ / "FILE", "x");
  ASSERT_EQ(chmod("FILE", 0640), 0);
  ASSERT_TRUE(test::set_modification_time(dir_ / "FILE", local_seconds(2001, 2, 3, 4, 5, 6)));
  ASSERT_EQ(mkdir("DIR", 0755), 0);
  ASSERT_EQ(mkfifo("FIFO", 0644), 0);
  ASSERT_EQ(symlink("FILE", "LINK"), 0);
  ASSERT_EQ(symlink("NOWHERE", "DANGLING"), 0);
  ASSERT_EQ(symlink("DIR", "TO_DIR"), 0);
  struct Case {
    const char* path;
    platform::EntryKind kind;
    int64_t modification_time;
    unsigned permissions;
  };
  using enum platform::EntryKind;
  const Case cases[] = {
      {"FILE", kFile, local_seconds(2001, 2, 3, 4, 5, 6), 0640},
      {"file", kFile, local_seconds(2001, 2, 3, 4, 5, 6), 0640},
      {"C:DIR", kDirectory, 0, 0},
      {"FIFO", kOther, 0, 0},  // seen, never opened: opening it would wait for a writer
      {"LINK", kLink, 0, 0},
      {"DANGLING", kLink, 0, 0},
      {"NONE", kMissing, 0, 0},
      {"NONE\\FILE", kFolderMissing, 0, 0},  // a folder on the way would have to be made
      {"FILE\\X", kFolderMissing, 0, 0},
      {"DIR\\", kDirectory, 0, 0},  // an empty last component: the folder itself
      {"DIR\\.", kDirectory, 0, 0},
      {"DIR\\..\\FILE", kFile, local_seconds(2001, 2, 3, 4, 5, 6), 0640},
      {"DIR\\\\..\\FILE", kFile, local_seconds(2001, 2, 3, 4, 5, 6), 0640},  // an empty component is the folder
  };
  for (const Case& c : cases) {
    platform::PathStatus status = query(c.path);
    EXPECT_EQ(status.kind, c.kind) << c.path;
    EXPECT_EQ(status.modification_time, c.modification_time) << c.path;
    EXPECT_EQ(status.permissions, c.permissions) << c.path;
  }
  EXPECT_EQ(query("FILE").owner, geteuid());
  EXPECT_EQ(platform::check_folder("dir"), platform::FolderCheck::kFolder);
  EXPECT_EQ(platform::check_folder("FILE"), platform::FolderCheck::kNotFolder);
  EXPECT_EQ(platform::check_folder("NONE"), platform::FolderCheck::kMissing);
  EXPECT_EQ(platform::check_folder("TO_DIR"), platform::FolderCheck::kFolder);  // the user's own link
  EXPECT_EQ(platform::check_folder("DANGLING"), platform::FolderCheck::kMissing);
}

TEST_F(FileServicesTest, AbsolutePathsStartAtTheRoot) {
  ASSERT_EQ(mkdir("Sub", 0755), 0);
  test::write_file(dir_ / "Sub" / "File", "x");
  const std::string dos = test::dos_spelling(dir_.path());
  for (const std::string& path : {dos + "\\SUB\\FILE", "C:" + dos + "\\sub\\file", "\\" + dos + "\\Sub\\File"}) {
    EXPECT_EQ(query(path.c_str()).kind, platform::EntryKind::kFile) << path;
  }
  EXPECT_EQ(query("\\").kind, platform::EntryKind::kDirectory);
  EXPECT_EQ(query("C:").kind, platform::EntryKind::kDirectory);  // the current folder
  EXPECT_EQ(query("").kind, platform::EntryKind::kDirectory);
}

TEST_F(FileServicesTest, ASpellingMissingExactlyIsTheFirstInByteOrder) {
  // Each file holds its own name; the one replaced is the one found.
  struct Case {
    const char* dos_path;
    const char* replaced;
  };
  const Case cases[] = {
      {"ReadMe", "ReadMe"},  // the exact spelling wins
      {"rEADME", "README"},  // 'R' < 'r', 'E' < 'e'
      {"C:rEaDmE", "README"},
  };
  for (const Case& c : cases) {
    for (const char* name : {"readme", "ReadMe", "README", "ReAdMe"}) test::write_file(dir_ / name, name);
    platform::forget_folders();
    EXPECT_EQ(put(c.dos_path, "new"), platform::OutputEnd::kReplaced) << c.dos_path;
    for (const char* name : {"readme", "ReadMe", "README", "ReAdMe"}) {
      EXPECT_EQ(test::read_text(dir_ / name), name == std::string(c.replaced) ? "new" : name) << c.dos_path;
    }
  }
  // Nothing there: made as spelled.
  ASSERT_TRUE(platform::make_directory("sub"));
  EXPECT_EQ(put("SUB\\README", "r"), platform::OutputEnd::kReplaced);
  EXPECT_EQ(test::read_text(dir_ / "sub" / "README"), "r");
}

TEST_F(FileServicesTest, TheListingsFollowWhatTheProgramMakes) {
  // Read once, the listings are kept in step with the folders and files the
  // program makes, so their spellings are found at once.
  EXPECT_EQ(query("X").kind, platform::EntryKind::kMissing);
  ASSERT_TRUE(platform::make_directory("New"));
  ASSERT_TRUE(platform::make_directory("NEW\\Deep"));
  EXPECT_EQ(put("new\\deep\\File.Txt", "abc"), platform::OutputEnd::kReplaced);
  EXPECT_EQ(query("NEW\\DEEP\\FILE.TXT").kind, platform::EntryKind::kFile);
  EXPECT_EQ(test::read_text(dir_ / "New" / "Deep" / "File.Txt"), "abc");
  EXPECT_EQ(put("NEW\\deep\\FILE.TXT", "def"), platform::OutputEnd::kReplaced);
  EXPECT_EQ(names_in("New/Deep"), std::set<std::string>{"File.Txt"});
  EXPECT_EQ(test::read_text(dir_ / "New" / "Deep" / "File.Txt"), "def");
  // A folder that exists is found, not made again; a file in its place is no folder.
  EXPECT_TRUE(platform::make_directory("new"));
  EXPECT_FALSE(platform::make_directory("New\\Deep\\File.Txt"));
  // A folder is never opened as a file.
  EXPECT_FALSE(platform::output_open("new", query("new"), platform::ReadOnly::kClear));
}

TEST_F(FileServicesTest, FoldersAreHeldByDescriptorOnceWalked) {
  ASSERT_TRUE(platform::make_directory("SUB"));
  EXPECT_EQ(put("SUB\\A.TXT", "a"), platform::OutputEnd::kReplaced);
  // Renamed behind the program's back: the folder walked into is the one
  // written to, under its new name; the name it had leads nowhere else.
  ASSERT_EQ(rename("SUB", "SUB.OLD"), 0);
  ASSERT_EQ(mkdir("SUB", 0755), 0);
  EXPECT_EQ(put("SUB\\B.TXT", "b"), platform::OutputEnd::kReplaced);
  EXPECT_EQ(names_in("SUB.OLD"), (std::set<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(names_in("SUB"), std::set<std::string>{});
  // A path through another folder walks again, by name.
  EXPECT_EQ(put("C.TXT", "c"), platform::OutputEnd::kReplaced);
  EXPECT_EQ(put("SUB\\D.TXT", "d"), platform::OutputEnd::kReplaced);
  EXPECT_EQ(names_in("SUB"), std::set<std::string>{"D.TXT"});
}

TEST_F(FileServicesTest, ALinkOnThePathIsFollowedOnlyWhenItIsTheUsersOrRoots) {
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root";
  ASSERT_EQ(mkdir("DIR", 0755), 0);
  ASSERT_EQ(symlink("DIR", "MINE"), 0);
  ASSERT_EQ(symlink("DIR", "THEIRS"), 0);
  ASSERT_EQ(lchown("THEIRS", test::kNobody, test::kNobody), 0);
  EXPECT_EQ(platform::check_folder("MINE"), platform::FolderCheck::kFolder);
  EXPECT_EQ(platform::check_folder("THEIRS"), platform::FolderCheck::kNotFolder);
  EXPECT_EQ(query("THEIRS\\A.TXT").kind, platform::EntryKind::kFolderMissing);
  EXPECT_FALSE(platform::make_directory("THEIRS"));
  EXPECT_EQ(put("MINE\\A.TXT", "a"), platform::OutputEnd::kReplaced);
  EXPECT_EQ(names_in("DIR"), std::set<std::string>{"A.TXT"});
  // Within the destination typed on the command line, every link is followed.
  platform::forget_folders();
  platform::follow_links_within(sizeof "THEIRS\\" - 1);
  EXPECT_EQ(put("THEIRS\\B.TXT", "b"), platform::OutputEnd::kReplaced);
  EXPECT_EQ(names_in("DIR"), (std::set<std::string>{"A.TXT", "B.TXT"}));
}

TEST_F(FileServicesTest, AnOutputReplacesItsTargetOnlyWhenComplete) {
  test::write_file(dir_ / "A.TXT", "old");
  ASSERT_EQ(chmod("A.TXT", 0750), 0);
  ASSERT_TRUE(test::set_modification_time(dir_ / "A.TXT", local_seconds(1999, 1, 1, 0, 0, 0)));

  // Given up half way: the old file stays exactly as it was, nothing else remains.
  platform::PathStatus target = query("A.TXT");
  ASSERT_TRUE(platform::output_open("A.TXT", target, platform::ReadOnly::kSet));
  ASSERT_TRUE(platform::output_is_open());
  EXPECT_EQ(names_here().size(), 2u);  // the target and one temporary file beside it
  for (const std::string& name : names_here()) {
    if (name != "A.TXT") {
      EXPECT_EQ(name.substr(0, 14), ".A.TXT.ruvedi-") << name;
    }
  }
  ASSERT_TRUE(platform::output_write(test::bytes_of("new").data(), 3));
  platform::output_discard();
  EXPECT_FALSE(platform::output_is_open());
  EXPECT_EQ(names_here(), std::set<std::string>{"A.TXT"});
  EXPECT_EQ(test::read_text(dir_ / "A.TXT"), "old");
  EXPECT_EQ(mode_of("A.TXT"), 0750u);
  EXPECT_EQ(test::status_of(dir_ / "A.TXT").st_mtime, local_seconds(1999, 1, 1, 0, 0, 0));

  // Finished: the new file in its place, dated, with the permissions of the
  // file it replaces (the user's own) less the write permissions of the
  // read-only attribute.
  EXPECT_EQ(put("a.txt", "new", platform::ReadOnly::kSet), platform::OutputEnd::kReplaced);
  EXPECT_EQ(test::status_of(dir_ / "A.TXT").st_mtime, local_seconds(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(test::status_of(dir_ / "A.TXT").st_atime, local_seconds(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(mode_of("A.TXT"), 0550u);
  EXPECT_EQ(names_here(), std::set<std::string>{"A.TXT"});
  EXPECT_EQ(test::read_text(dir_ / "A.TXT"), "new");

  // Now read-only: refused, for root too.
  EXPECT_FALSE(platform::output_open("A.TXT", query("A.TXT"), platform::ReadOnly::kClear));
  EXPECT_EQ(names_here(), std::set<std::string>{"A.TXT"});
}

TEST_F(FileServicesTest, WhatChangedMeanwhileIsReportedNotReplaced) {
  // Believed missing; a file appears before the output is finished.
  platform::PathStatus target = query("NEW.TXT");
  ASSERT_EQ(target.kind, platform::EntryKind::kMissing);
  ASSERT_TRUE(platform::output_open("NEW.TXT", target, platform::ReadOnly::kAsTheSystemGives));
  ASSERT_TRUE(platform::output_write(test::bytes_of("ours").data(), 4));
  test::write_file(dir_ / "NEW.TXT", "theirs");
  ASSERT_EQ(platform::output_finish(0, target), platform::OutputEnd::kChanged);
  EXPECT_EQ(target.kind, platform::EntryKind::kFile);
  EXPECT_EQ(test::read_text(dir_ / "NEW.TXT"), "theirs");
  EXPECT_EQ(names_here().size(), 2u);  // the temporary file waits for the decision
  // Told to go on: now it replaces what it was told of.
  EXPECT_EQ(platform::output_finish(0, target), platform::OutputEnd::kReplaced);
  EXPECT_EQ(test::read_text(dir_ / "NEW.TXT"), "ours");
  EXPECT_EQ(names_here(), std::set<std::string>{"NEW.TXT"});

  // A file to be replaced swapped for another, or written: reported again.
  target = query("NEW.TXT");
  ASSERT_TRUE(platform::output_open("NEW.TXT", target, platform::ReadOnly::kAsTheSystemGives));
  test::write_file(dir_ / "OTHER", "other");
  ASSERT_TRUE(test::set_modification_time(dir_ / "OTHER", target.modification_time));
  ASSERT_EQ(rename("OTHER", "NEW.TXT"), 0);
  EXPECT_EQ(platform::output_finish(0, target), platform::OutputEnd::kChanged);
  test::write_file(dir_ / "NEW.TXT", "swapped");
  ASSERT_TRUE(test::set_modification_time(dir_ / "NEW.TXT", target.modification_time + 2));
  EXPECT_EQ(platform::output_finish(0, target), platform::OutputEnd::kChanged);
  // Made read-only meanwhile: refused, the temporary file gone.
  ASSERT_EQ(chmod("NEW.TXT", 0444), 0);
  EXPECT_EQ(platform::output_finish(0, target), platform::OutputEnd::kNotReplaced);
  EXPECT_EQ(test::read_text(dir_ / "NEW.TXT"), "swapped");
  EXPECT_EQ(names_here(), std::set<std::string>{"NEW.TXT"});
}

TEST_F(FileServicesTest, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  test::write_file(dir_ / "OUTSIDE", "keep");
  ASSERT_EQ(symlink("OUTSIDE", "A.TXT"), 0);
  ASSERT_EQ(symlink("NOWHERE", "B.TXT"), 0);
  EXPECT_EQ(put("A.TXT", "new a"), platform::OutputEnd::kReplaced);
  EXPECT_EQ(put("B.TXT", "new b"), platform::OutputEnd::kReplaced);
  EXPECT_EQ(test::read_text(dir_ / "OUTSIDE"), "keep");
  EXPECT_EQ(test::read_text(dir_ / "A.TXT"), "new a");
  EXPECT_EQ(test::read_text(dir_ / "B.TXT"), "new b");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir_ / "A.TXT")));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "NOWHERE"));

  // What is neither a file nor a link is never opened. (Made behind the
  // program's back, so its listings are read again.)
  ASSERT_EQ(mkfifo("FIFO", 0644), 0);
  ASSERT_EQ(mkdir("DIR", 0755), 0);
  platform::forget_folders();
  for (const char* path : {"FIFO", "DIR"}) {
    EXPECT_FALSE(platform::output_open(path, query(path), platform::ReadOnly::kClear)) << path;
  }
  EXPECT_EQ(names_here(), (std::set<std::string>{"A.TXT", "B.TXT", "DIR", "FIFO", "OUTSIDE"}));
}

}  // namespace
}  // namespace ruvedi
