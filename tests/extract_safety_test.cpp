// End-to-end tests of what an archive cannot make the program do to the
// receiver: write through a link at a target path, hang on a FIFO, overwrite
// a read-only file (also as root), drive the terminal with a name, turn
// 65,537 failures into success; and of the letter-case rules on a host whose
// names have case: the destination as typed, patterns whose path part is
// compared without regard to case.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/crc32.h"
#include "archive/format.h"
#include "pack/output/archive_writer.h"
#include "support/extract_fixture.h"
#include "support/listing_text.h"

namespace ruvedi::test {
namespace {

// A program waiting on a FIFO is killed after the harness's deadline, and fails.
using ExtractSafetyTest = ExtractFixture;

// ---- Links and special files at the target path --------------------------------

TEST_F(ExtractSafetyTest, ALinkAtTheTargetPathIsReplacedNeverWrittenThrough) {
  // Outside the destination: a file a link points to, which must not change.
  const fs::path outside = tmp_ / "outside.txt";
  write_file(outside, "not yours");
  write_program({stored("A.TXT", "new a"), stored("B.TXT", "new b"), stored("SUB\\C.TXT", "new c"),
                 stored("SUB\\D.TXT", "new d"), stored("VIA\\E.TXT", "new e")});
  fs::create_directory(work_ / "SUB");
  fs::create_symlink(outside, work_ / "A.TXT");
  fs::create_symlink("nowhere", work_ / "B.TXT");
  fs::create_symlink(outside, work_ / "SUB" / "C.TXT");
  fs::create_symlink("nowhere", work_ / "SUB" / "D.TXT");
  // A folder on the way that is a link made by the user is followed.
  fs::create_directory(tmp_ / "elsewhere");
  fs::create_directory_symlink(tmp_ / "elsewhere", work_ / "VIA");

  // With y every link is replaced; without, each is met by the overwrite
  // question like any existing file (a link has no date-time: the entry is newer).
  RunResult r = extract({"-xiy"});
  EXPECT_EQ(r.out, prelude() + stored_entry_lines("A.TXT", 5) + stored_entry_lines("B.TXT", 5) +
                       stored_entry_lines("SUB\\C.TXT", 5) + stored_entry_lines("SUB\\D.TXT", 5) +
                       stored_entry_lines("VIA\\E.TXT", 5) + count_line(5));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_text(outside), "not yours");
  EXPECT_FALSE(fs::exists(work_ / "nowhere"));
  EXPECT_FALSE(fs::exists(work_ / "SUB" / "nowhere"));
  EXPECT_EQ(tree_of(work_), (std::set<std::string>{"A.TXT", "B.TXT", "SUB/", "SUB/C.TXT", "SUB/D.TXT", "VIA@"}));
  for (const char* name : {"A.TXT", "B.TXT", "SUB/C.TXT", "SUB/D.TXT"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work_ / name))) << name;
  }
  EXPECT_EQ(read_text(work_ / "A.TXT"), "new a");
  EXPECT_EQ(read_text(work_ / "SUB" / "D.TXT"), "new d");
  EXPECT_EQ(read_text(tmp_ / "elsewhere" / "E.TXT"), "new e");

  reset_work();
  fs::create_symlink(outside, work_ / "A.TXT");
  r = extract({"-xi", "A.TXT"}, "n\n");
  EXPECT_EQ(r.out, prelude() + padded("A.TXT") + " exists, Overwrite? Skipped A.TXT\n" + count_line(0));
  EXPECT_TRUE(fs::is_symlink(work_ / "A.TXT"));
  EXPECT_EQ(read_text(outside), "not yours");
}

// A listening socket at path, for as long as the test runs.
int make_socket(const fs::path& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(ExtractSafetyTest, AFolderFifoSocketOrDeviceAtTheTargetPathIsNeverOpened) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::string answers;
    std::string before;  // what precedes "Can't open"
  };
  const std::string exists = padded("A.TXT") + " exists, Overwrite? ";
  const Row rows[] = {
      {"y", {"-xiy"}, "", ""},
      // Its date-time reads as 0 without opening it: the entry is newer.
      {"the question", {"-xi"}, "y\n", exists},
      {"u", {"-xiu"}, "y\n", exists},
      {"u y", {"-xiuy"}, "", ""},
  };
  const std::string refused = "Can't open A.TXT\nSkipped A.TXT\n" + stored_entry_lines("B.TXT", 1) +
                              count_line(1) + errors_line(1);
  write_program({stored("A.TXT", "new"), stored("B.TXT", "b")});
  for (const char* kind : {"folder", "FIFO", "socket", "device"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(kind) + ", " + row.what);
      reset_work();
      const fs::path target = work_ / "A.TXT";
      int socket_fd = -1;
      if (kind == std::string("folder")) {
        fs::create_directory(target);
      } else if (kind == std::string("FIFO")) {
        ASSERT_EQ(mkfifo(target.c_str(), 0666), 0);
      } else if (kind == std::string("socket")) {
        socket_fd = make_socket(target);
        ASSERT_GE(socket_fd, 0);
      } else if (mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        continue;  // making a device needs root
      }
      struct stat before;
      ASSERT_EQ(lstat(target.c_str(), &before), 0);
      RunResult r = extract(row.args, row.answers);
      if (socket_fd >= 0) close(socket_fd);
      EXPECT_EQ(r.out, prelude() + row.before + refused);
      EXPECT_EQ(r.exit_code, 1);
      struct stat after;
      ASSERT_EQ(lstat(target.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(tree_of(work_).size(), 2u);
      EXPECT_EQ(read_text(work_ / "B.TXT"), "b");
    }
  }
}

TEST_F(ExtractSafetyTest, AReadOnlyTargetIsRefusedWhoeverRunsTheProgram) {
  // The tests run as root, whom the system lets write anything: the refusal
  // is the program's own.
  write_program({stored("A.TXT", "new"), stored("B.TXT", "bb")});
  for (bool as_nobody : {false, true}) {
    SCOPED_TRACE(as_nobody ? "as nobody" : "as root");
    reset_work();
    write_file(work_ / "A.TXT", "old");
    ASSERT_EQ(chmod((work_ / "A.TXT").c_str(), 0444), 0);
    if (as_nobody) {
      hand_work_to_nobody();
      give_to_nobody(work_ / "A.TXT");
    }
    RunResult r = extract({"-xiy"}, "", as_nobody);
    EXPECT_EQ(r.out, prelude() + "Can't open A.TXT\nSkipped A.TXT\n" + stored_entry_lines("B.TXT", 2) +
                         count_line(1) + errors_line(1));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_text(work_ / "A.TXT"), "old");
    EXPECT_EQ(status_of(work_ / "A.TXT").st_mode & 07777, 0444u);
    EXPECT_EQ(tree_of(work_), (std::set<std::string>{"A.TXT", "B.TXT"}));
  }
}

// ---- Names that would drive the terminal ------------------------------------------

// Stored names holding ESC, CR, LF, TAB, BEL and DEL, and one in UTF-8, with
// the spelling the program shows for each.
struct HostileName {
  std::string stored;  // with '\' between folders
  std::string shown;
};
const HostileName kEsc{"ESC\x1B[2J.TXT", "ESC?[2J.TXT"};
const HostileName kCrLf{"CR\rLF\n.TXT", "CR?LF?.TXT"};
const HostileName kTabBel{"TAB\tBEL\a.TXT", "TAB?BEL?.TXT"};
const HostileName kDel{"DEL\x7F.TXT", "DEL?.TXT"};
const HostileName kInFolder{"SUB\x1B]0;\\caf\xC3\xA9.TXT", "SUB?]0;\\caf\xC3\xA9.TXT"};

std::string host_name_of(const std::string& stored) {
  std::string name = stored;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

// A brief or verbose listing line of a stored, MS-DOS, binary entry dated
// 2001-02-03 04:05:06 with attributes 0x20.
std::string listing_lines(const std::string& shown_name, const std::string& data, bool verbose, bool has_path) {
  char numbers[120];
  std::snprintf(numbers, sizeof numbers, "%10zu %10zu 1.000 01-02-03 04:05:06 %08X A--W B%c0 \n", data.size(),
                data.size(), crc32_of(bytes_of(data)), has_path ? '+' : ' ');
  if (verbose) return padded(shown_name) + "\n 6  MS-DOS   " + numbers;
  std::string short_name = shown_name.substr(shown_name.rfind('\\') + 1);
  return short_name.size() > 12 ? short_name + "\n             " + numbers : padded(short_name) + " " + numbers;
}

TEST_F(ExtractSafetyTest, ControlBytesInNamesAreShownAsQuestionMarks) {
  const std::vector<HostileName> names = {kEsc, kCrLf, kTabBel, kDel, kInFolder};
  std::vector<FixtureEntry> entries;
  for (const HostileName& name : names) entries.push_back(stored(name.stored, "data of " + name.stored));
  write_program(entries);

  std::string brief = kBriefHeadings;
  std::string verbose = kVerboseHeadings;
  std::string tested;
  std::string extracted;
  size_t total = 0;
  for (const HostileName& name : names) {
    std::string data = "data of " + name.stored;
    total += data.size();
    bool has_path = name.stored.find('\\') != std::string::npos;
    brief += listing_lines(name.shown, data, false, has_path);
    verbose += listing_lines(name.shown, data, true, has_path);
    tested += "Testing " + name.shown + "\n" + byte_count(data.size()) + "OK   \n";
    extracted += "Extracting " + name.shown + "\nUnstoring     " + byte_count(data.size()) + "OK   \n";
  }
  char totals[80];
  std::snprintf(totals, sizeof totals, "     5 files %10zu %10zu 1.000\n", total, total);

  RunResult r = extract({"-l"});
  EXPECT_EQ(r.out, prelude() + brief + kTotalsRule + totals);
  r = extract({"-v"});
  EXPECT_EQ(r.out, prelude() + verbose + kTotalsRule + totals);
  r = extract({"-ti"});
  EXPECT_EQ(r.out, prelude() + tested + count_line(5));
  r = extract({"-xiy"});
  EXPECT_EQ(r.out, prelude() + extracted + count_line(5));
  // The names reach the file system byte for byte.
  for (const HostileName& name : names) {
    EXPECT_EQ(read_text(work_ / host_name_of(name.stored)), "data of " + name.stored) << name.shown;
  }

  // e with a destination: both the stored name and the output path.
  reset_work();
  r = extract({"-eiy", "out/", "CAF*.*"});
  EXPECT_EQ(r.out, prelude() + "Extracting " + kInFolder.shown + " to out\\caf\xC3\xA9.TXT\nUnstoring     " +
                       byte_count(("data of " + kInFolder.stored).size()) + "OK   \n" + count_line(1));
}

TEST_F(ExtractSafetyTest, ControlBytesAreMaskedInQuestionsRefusalsAndErrors) {
  FixtureEntry garbled = stored(kEsc.stored, "secret");
  garbled.password = "pw";
  write_program({garbled, stored("..\\\x1B[31m.TXT", "x"), stored(kDel.stored, "new"),
                 stored(kInFolder.stored, "in folder"), stored(kTabBel.stored, "t")});
  write_file(work_ / host_name_of(kDel.stored), "old");
  ASSERT_EQ(mkfifo((work_ / host_name_of(kTabBel.stored)).c_str(), 0666), 0);

  // The folder question, the overwrite question, the refusals of an
  // encrypted entry, of an unsafe path and of a target that cannot be opened.
  RunResult r = extract({"-xi"}, "n\ny\ny\n");
  EXPECT_EQ(r.out, prelude() + "File is encrypted, Skipped " + kEsc.shown + "\n" +
                       "Unsafe path, Skipped ..\\?[31m.TXT\n" + padded(kDel.shown) +
                       " is same or newer, Overwrite? Skipped " + kDel.shown + "\n" + kInFolder.shown +
                       ", Create this directory? " + stored_entry_lines(kInFolder.shown, 9) +
                       padded(kTabBel.shown) + " exists, Overwrite? Can't open " + kTabBel.shown +
                       "\nSkipped " + kTabBel.shown + "\n" + count_line(1) + errors_line(2));
  EXPECT_EQ(read_text(work_ / host_name_of(kDel.stored)), "old");

  // A file where the folder should be; -t of the encrypted entry.
  reset_work();
  write_file(work_ / "SUB\x1B]0;", "a file");
  r = extract({"-xiy", "*.TXT"});
  const std::string in_folder = kInFolder.shown;
  EXPECT_EQ(r.out, prelude() + "File is encrypted, Skipped " + kEsc.shown + "\n" +
                       "Unsafe path, Skipped ..\\?[31m.TXT\n" + stored_entry_lines(kDel.shown, 3) +
                       "Can't make directory " + in_folder + "\nCan't open " + in_folder + "\nSkipped " +
                       in_folder + "\n" + stored_entry_lines(kTabBel.shown, 1) + count_line(2) +
                       errors_line(2));
  r = extract({"-ti", "ESC*.*"});
  EXPECT_EQ(r.out, prelude() + "File is encrypted, Skipped " + kEsc.shown + "\n" + count_line(0));
}

// ---- Counts ------------------------------------------------------------------------

TEST_F(ExtractSafetyTest, SixtyFiveThousandFiveHundredThirtySevenFailuresStillFail) {
  // Empty entries whose stored CRC is 1: each one a "Data error!". A 16-bit
  // count would wrap to 1 error (and, at 65,536, to none and exit code 0).
  constexpr int kEntries = 65537;
  std::vector<uint8_t> archive;
  pack::ArchiveWriter writer(archive);
  writer.write_main_header(main_header());
  pack::HeaderFields h = file_header("E", kEntryStamp);
  h.file_crc = 1;
  for (int i = 0; i < kEntries; ++i) writer.write_file_header(h);
  writer.write_end_marker();
  write_file(program_, program_file_with(archive));

  RunResult r = extract({"-ti"});
  const std::string one = "Testing E\n" + byte_count(0) + "Data error!\n";
  const std::string end = count_line(65535) + errors_line(65535);
  ASSERT_EQ(r.out.size(), prelude().size() + one.size() * kEntries + end.size());
  EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
  EXPECT_EQ(r.exit_code, 1);

  r = extract({"-l"});
  const std::string totals = std::string(kTotalsRule) + " 65535 files          0          0 0.000\n";
  ASSERT_GT(r.out.size(), totals.size());
  EXPECT_EQ(r.out.substr(r.out.size() - totals.size()), totals);
  EXPECT_EQ(r.exit_code, 0);
}

// ---- Letter case ---------------------------------------------------------------------

TEST_F(ExtractSafetyTest, PathPatternsIgnoreTheCaseOfTheStoredPath) {
  write_program({stored("docs\\Guide.md", "1"), stored("Docs\\api\\ref.md", "2"), stored("DOCS\\x.txt", "3"),
                 stored("other\\Guide.md", "4")});
  struct Row {
    std::vector<std::string> patterns;
    std::vector<std::string> tested;
  };
  const Row rows[] = {
      {{"docs/*.md"}, {"docs\\Guide.md"}},
      {{"DOCS\\API\\*.*"}, {"Docs\\api\\ref.md"}},
      {{"Docs/*.*"}, {"docs\\Guide.md", "DOCS\\x.txt"}},
      {{"dOcS\\X.TXT", "OTHER/guide.MD"}, {"DOCS\\x.txt", "other\\Guide.md"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.patterns.front());
    std::vector<std::string> args = {"-ti"};
    args.insert(args.end(), row.patterns.begin(), row.patterns.end());
    RunResult r = extract(args);
    std::string expected = prelude();
    for (const std::string& name : row.tested) expected += "Testing " + name + "\n" + byte_count(1) + "OK   \n";
    EXPECT_EQ(r.out, expected + count_line(static_cast<int>(row.tested.size())));
  }
}

TEST_F(ExtractSafetyTest, StoredFoldersFindExistingOnesWhateverTheirCase) {
  // When a stored folder's exact spelling is missing and several spellings
  // exist, the first in byte order is taken ("DOCS" < "Docs" < "docs").
  write_program({stored("docs\\A.TXT", "a")});
  fs::create_directory(work_ / "docs2");
  fs::create_directory(work_ / "Docs");
  fs::create_directory(work_ / "DOCS");
  RunResult r = extract({"-xiy"});
  EXPECT_EQ(r.out, prelude() + stored_entry_lines("docs\\A.TXT", 1) + count_line(1));
  EXPECT_EQ(tree_of(work_), (std::set<std::string>{"DOCS/", "DOCS/A.TXT", "Docs/", "docs2/"}));
}

}  // namespace
}  // namespace ruvedi::test
