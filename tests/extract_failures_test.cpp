// End-to-end tests of failures shown where they happen and never counted as
// success: a write that fails shows right after the last progress display
// the data reached (never after a verdict); a name the system cannot hold is
// refused before anything is decoded; a directory entry counts only when a
// folder stands at its path; a folder listing cut short is never taken for
// the whole folder; standard output that cannot be written makes the exit
// code 1; and standard descriptors closed at the start are taken by no file. Each runs the stub itself and ruvedi-host, on one program file that
// holds the stub and the archive.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/format.h"
#include "support/extract_fixture.h"
#include "support/old_file.h"
#include "support/sample_data.h"

extern char** environ;

namespace ruvedi::test {
namespace {

// ruvedi-host, the stub, and the other machine's stub (under qemu-user).
const ProgramKind kBothPrograms[] = {ProgramKind::Host, ProgramKind::Stub, ProgramKind::CrossStub};
std::string name_of(ProgramKind program) { return kind_name(program); }

// The progress display of a percentage: "%4d%%" and five backspaces.
std::string display(int percent) {
  char text[8];
  std::snprintf(text, sizeof text, "%4d%%", percent);
  return text + std::string(5, '\b');
}

const std::string kDiskFull = "\nCan't write file!  Disk full?\n";

// The program file is the stub with the archive after it, as ruvedi-pack
// makes it (written anew for each program: the stub of the machine that runs
// it), or the archive in filler for ruvedi-host. Its path is the canonical
// one, which every program shows alike.
class ExtractFailuresTest : public ExtractFixture {
 protected:
  void SetUp() override {
    ExtractFixture::SetUp();
    program_ = fs::canonical(tmp_.path()) / "PROG.EXE";
  }
  void write_program(const std::vector<FixtureEntry>& entries) { archive_ = build_archive(main_header(), entries); }
  // The command that runs the program file, written for this program.
  std::vector<std::string> command_for(ProgramKind program, const std::vector<std::string>& args) {
    write_program_file(program_, archive_, program);
    return program_command(program, program_, args);
  }
  RunResult run_program(ProgramKind program, const std::vector<std::string>& args, RunOptions options = {}) {
    if (!options.cwd) options.cwd = work_;
    return run(command_for(program, args), options);
  }
  std::set<std::string> left_in_work() { return tree_of(work_); }

  std::vector<uint8_t> archive_;
};

// ---- A failed write ------------------------------------------------------------

TEST_F(ExtractFailuresTest, AFailedWriteShowsAfterTheLastDisplayTheDataReached) {
  // A 10,000-byte file-size limit and 60,000-byte entries. A stored entry
  // writes its first 26,624-byte chunk after the display of 0%; a compressed
  // one shows each full window (44% for the first) before writing it. A text
  // entry from another system (bit 7 cleared on the way) is written by its
  // method like any other.
  constexpr size_t kSize = 60000;
  const std::vector<uint8_t> data = text_bytes(kSize);
  const std::string content(data.begin(), data.end());
  struct Row {
    const char* what;
    bool compress;
    bool text;
  };
  const Row rows[] = {
      {"stored", false, false},
      {"compressed", true, false},
      {"stored text", false, true},
      {"compressed text", true, true},
  };
  const OldFile old;
  for (const Row& row : rows) {
    FixtureEntry entry = stored("BIG.DAT", content);
    entry.compress = row.compress;
    if (row.text) {
      entry.header.file_type = format::kTypeText;
      entry.header.host_os = format::kHostUnix;
    }
    write_program({entry, stored("LAST.TXT", "last")});
    const std::string expected = prelude() + "Extracting BIG.DAT\n" +
                                 (row.compress ? "Uncompressing " : "Unstoring     ") + byte_count(kSize) +
                                 display(0) + (row.compress ? display(44) : "") + kDiskFull;
    for (ProgramKind program : kBothPrograms) {
      for (bool overwrite : {false, true}) {
        SCOPED_TRACE(std::string(row.what) + ", " + name_of(program) + (overwrite ? ", over a file" : ""));
        reset_work();
        if (overwrite) old.make(work_ / "BIG.DAT");
        RunOptions options;
        options.file_size_limit = 10000;
        RunResult r = run_program(program, {"-xy"}, options);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.exit_code, 1);
        // No temporary file, nothing after the failure, the old file as it was.
        EXPECT_EQ(left_in_work(), overwrite ? std::set<std::string>{"BIG.DAT"} : std::set<std::string>{});
        if (overwrite) old.expect_intact(work_ / "BIG.DAT");
      }
    }
  }
}

// ---- Names the system cannot hold ------------------------------------------------

TEST_F(ExtractFailuresTest, ANameTheSystemCannotHoldIsRefusedBeforeDecoding) {
  // Refused as a file that cannot be opened: "Can't open" with the output
  // path, "Skipped" with the name, one error, no "Extracting" line, the data
  // passed over. A folder the path needs is made first, as for any file.
  const std::string longest(255, 'L');
  const std::string too_long(256, 'L');
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::string name;
    std::string output_path;
    std::set<std::string> left;  // besides B.TXT
  };
  const Row rows[] = {
      {"a last component of 256 bytes", {"-xiy"}, too_long, too_long, {}},
      {"e with a destination", {"-eiy", "out/"}, "SUB\\" + too_long, "out\\" + too_long, {"out/"}},
      {"a trailing separator", {"-xiy"}, "SUB\\", "SUB\\", {"SUB/"}},
      {"an empty name", {"-xiy"}, "", "", {}},
      {"an empty name into a destination", {"-xiy", "out/"}, "", "out\\", {"out/"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    reset_work();
    write_program({stored(row.name, "data of the refused entry"), stored("B.TXT", "b")});
    std::string b_line = row.args.size() > 1 ? "Extracting " + padded("B.TXT") + " to out\\B.TXT\n"
                                             : "Extracting B.TXT\n";
    std::set<std::string> left = row.left;
    left.insert(row.args.size() > 1 ? "out/B.TXT" : "B.TXT");
    for (ProgramKind program : kBothPrograms) {
      SCOPED_TRACE(name_of(program));
      if (program != ProgramKind::Host) reset_work();
      RunResult r = run_program(program, row.args);
      EXPECT_EQ(r.out, prelude() + "Can't open " + row.output_path + "\nSkipped " + row.name + "\n" + b_line +
                           "Unstoring     " + byte_count(1) + "OK   \n" + count_line(1) + errors_line(1));
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(left_in_work(), left);
    }
  }

  // The longest name the system holds is extracted.
  reset_work();
  write_program({stored(longest, "l")});
  RunResult r = run_program(ProgramKind::Stub, {"-xiy"});
  EXPECT_EQ(r.out, prelude() + stored_entry_lines(longest, 1) + count_line(1));
  EXPECT_EQ(read_text(work_ / longest), "l");
}

// ---- Directory entries -------------------------------------------------------------

FixtureEntry directory_entry(const std::string& name) {
  FixtureEntry entry = stored(name, "");
  entry.header.file_type = format::kTypeDirectory;
  entry.header.file_mode = 0x10;
  return entry;
}

TEST_F(ExtractFailuresTest, ADirectoryEntryCountsOnlyWhenAFolderStandsAtItsPath) {
  // Not made: "Can't make directory" with the output path (once), "Skipped",
  // one error, not counted, nothing at the path touched. After a No to the
  // folder question only "Skipped".
  const OldFile old;
  const std::string dir_lines = "Extracting SUB\\DIR\nUnstoring     " + byte_count(0) + "OK   \n";
  const std::string b_lines = stored_entry_lines("B.TXT", 1);
  const std::string cant = "Can't make directory SUB\\DIR\nSkipped SUB\\DIR\n";
  struct Row {
    const char* what;
    std::string in_the_way;  // "file", "file on the way", "dangling link", "link to a folder", "" (nothing)
    std::string args;
    std::string answers;
    bool as_nobody;
    std::string lines;  // between the preamble and B.TXT's lines
    bool counted;
  };
  const Row rows[] = {
      {"a file on the way, y", "file on the way", "-xiy", "", false, cant, false},
      {"a file at the path, y", "file", "-xiy", "", false, cant, false},
      {"a file at the path, Yes to the question", "file", "-xi", "y\n", false,
       padded("SUB\\DIR") + " exists, Overwrite? " + cant, false},
      {"a dangling link at the path, y", "dangling link", "-xiy", "", false, cant, false},
      {"No to the folder question", "", "-xi", "n\n", false,
       "SUB\\DIR, Create this directory? Skipped SUB\\DIR\n", false},
      {"a folder that may not be made", "", "-xiy", "", true, cant, false},
      {"a link to a folder at the path, y", "link to a folder", "-xiy", "", false, dir_lines, true},
  };
  write_program({directory_entry("SUB\\DIR"), stored("B.TXT", "b")});
  for (const Row& row : rows) {
    for (ProgramKind program : kBothPrograms) {
      SCOPED_TRACE(std::string(row.what) + ", " + name_of(program));
      reset_work();
      fs::create_directory(work_ / "SUB");
      if (row.in_the_way == "file on the way") {
        fs::remove(work_ / "SUB");
        old.make(work_ / "SUB");
      } else if (row.in_the_way == "file") {
        old.make(work_ / "SUB" / "DIR");
      } else if (row.in_the_way == "dangling link") {
        fs::create_symlink("nowhere", work_ / "SUB" / "DIR");
      } else if (row.in_the_way == "link to a folder") {
        fs::create_directory(work_ / "elsewhere");
        fs::create_directory_symlink("../elsewhere", work_ / "SUB" / "DIR");
      } else {
        fs::remove(work_ / "SUB");
      }
      std::set<std::string> before = tree_of(work_);
      if (row.as_nobody) {
        // nobody may write B.TXT into the working folder, but not make SUB there.
        hand_work_to_nobody();
        fs::create_directory(work_ / "SUB");
        ASSERT_EQ(chmod((work_ / "SUB").c_str(), 0755), 0);
        before = tree_of(work_);
      }
      RunOptions options;
      options.stdin_text = row.answers;
      options.as_nobody = row.as_nobody;
      // nobody's case: SUB belongs to root, so SUB\DIR cannot be made in it.
      RunResult r = run_program(program, {row.args}, options);
      EXPECT_EQ(r.out, prelude() + row.lines + b_lines + count_line(row.counted ? 2 : 1) +
                           (row.counted ? "" : errors_line(1)));
      EXPECT_EQ(r.exit_code, row.counted ? 0 : 1);
      before.insert("B.TXT");
      EXPECT_EQ(tree_of(work_), before);
      if (row.in_the_way == "file on the way") old.expect_intact(work_ / "SUB");
      if (row.in_the_way == "file") old.expect_intact(work_ / "SUB" / "DIR");
      if (row.in_the_way == "dangling link") {
        EXPECT_EQ(fs::read_symlink(work_ / "SUB" / "DIR"), "nowhere");
      }
    }
  }
}

TEST_F(ExtractFailuresTest, ADirectoryEntryWithATrailingSeparatorNamesTheFolderBeforeIt) {
  // "SUB\" is a plausible way to store a folder: it makes (or finds) SUB.
  write_program({directory_entry("SUB\\"), stored("SUB\\A.TXT", "a")});
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "SUB exists" : "SUB is new");
    reset_work();
    if (exists) fs::create_directory(work_ / "SUB");
    RunResult r = run_program(ProgramKind::Stub, {"-xiy"});
    EXPECT_EQ(r.out, prelude() + "Extracting SUB\\\nUnstoring     " + byte_count(0) + "OK   \n" +
                         stored_entry_lines("SUB\\A.TXT", 1) + count_line(2));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(tree_of(work_), (std::set<std::string>{"SUB/", "SUB/A.TXT"}));
  }
}

// ---- A folder listing cut short -------------------------------------------------------

// The names a folder's first listing read of 32 KiB returns (the size the
// program reads with), in the test's own process.
std::set<std::string> first_listing_read(const fs::path& folder) {
  std::set<std::string> names;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return names;
  alignas(8) static char buffer[32 * 1024];
  long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
  for (long at = 0; at < got;) {
    const char* record = buffer + at;
    uint16_t length;
    std::memcpy(&length, record + 16, sizeof length);
    names.insert(record + 19);
    at += length;
  }
  close(fd);
  return names;
}

TEST_F(ExtractFailuresTest, AFolderListingCutShortIsNeverTakenAsComplete) {
  // ruvedi-host's fault switch fails the folder listing's reads after the
  // first N. An existing file the listing did not reach must still meet the
  // overwrite question, not be replaced as a new file.
  constexpr int kFiles = 400;  // long names: far more than one 32 KiB read
  const OldFile old;
  for (int i = 0; i < kFiles; ++i) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%03d", i);
    old.make(work_ / (std::string(180, 'F') + suffix));
  }
  std::set<std::string> reached = first_listing_read(work_);
  ASSERT_GT(reached.size(), 2u);
  ASSERT_LT(reached.size(), static_cast<size_t>(kFiles));
  std::string unreached;
  for (const auto& item : fs::directory_iterator(work_)) {
    if (!reached.count(item.path().filename())) unreached = item.path().filename();
  }
  ASSERT_FALSE(unreached.empty());
  write_program({stored(unreached, "new")});

  for (const char* reads : {"", "0", "1"}) {
    SCOPED_TRACE(*reads ? std::string("listing reads allowed: ") + reads : "no fault");
    RunOptions options;
    options.stdin_text = "n\n";
    if (*reads) {
      std::vector<std::string> environment;
      for (char** variable = environ; *variable; ++variable) environment.push_back(*variable);
      environment.push_back(std::string("RUVEDI_HOST_LISTING_READS=") + reads);
      options.environment = environment;
    }
    RunResult r = run_program(ProgramKind::Host, {"-xi"}, options);
    EXPECT_EQ(r.out, prelude() + unreached + " exists, Overwrite? Skipped " + unreached + "\n" + count_line(0));
    EXPECT_EQ(r.exit_code, 0);
    old.expect_intact(work_ / unreached);
  }
}

// ---- Standard output that cannot be written ------------------------------------------------

TEST_F(ExtractFailuresTest, StandardOutputThatCannotBeWrittenMakesTheExitCodeOne) {
  // The run goes on (files are still extracted) and prints nothing more;
  // only its exit code tells.
  write_program({stored("A.TXT", "a")});
  struct Row {
    const char* redirection;
    std::string args;
    bool extracts;
  };
  const Row rows[] = {
      {">/dev/full", "-l", false},
      {">/dev/full", "-ti", false},
      {">/dev/full", "-xy", true},
      {">&-", "-l", false},  // standard output closed
  };
  for (const Row& row : rows) {
    for (ProgramKind program : kBothPrograms) {
      SCOPED_TRACE(std::string(row.redirection) + " " + row.args + ", " + name_of(program));
      reset_work();
      std::vector<std::string> argv{"/bin/sh", "-c", std::string("exec \"$@\" ") + row.redirection, "sh"};
      for (const std::string& arg : command_for(program, {row.args})) argv.push_back(arg);
      RunOptions options;
      options.cwd = work_;
      RunResult r = run(argv, options);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(tree_of(work_), row.extracts ? std::set<std::string>{"A.TXT"} : std::set<std::string>{});
    }
  }
}

TEST_F(ExtractFailuresTest, ClosedStandardDescriptorsAreNeverTakenByAFile) {
  // Started with standard input and output closed ("<&- >&-" in a shell),
  // the program must not let a file it opens take their numbers: the text
  // meant for standard output would go into an extracted file. Many entries
  // with their progress displays fill the output buffer while files are open.
  std::vector<FixtureEntry> entries;
  for (int i = 0; i < 100; ++i) {
    std::string name = "F" + std::to_string(i) + ".TXT";
    entries.push_back(stored(name, "data of " + name + std::string(30000, 'x')));
  }
  write_program(entries);
  for (const char* redirection : {"<&- >&-", "<&- >&- 2>&-", ">&- 2>&-"}) {
    for (ProgramKind program : kBothPrograms) {
      SCOPED_TRACE(std::string(redirection) + ", " + name_of(program));
      reset_work();
      std::vector<std::string> argv{"/bin/sh", "-c", std::string("exec \"$@\" ") + redirection, "sh"};
      for (const std::string& arg : command_for(program, {"-xy"})) argv.push_back(arg);
      RunOptions options;
      options.cwd = work_;
      RunResult r = run(argv, options);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.exit_code, 1);  // the text could not be written
      ASSERT_EQ(left_in_work().size(), entries.size());
      for (const FixtureEntry& entry : entries) {
        EXPECT_TRUE(read_file(work_ / entry.header.name) == entry.data) << entry.header.name;
      }
    }
  }
}

}  // namespace
}  // namespace ruvedi::test
