// End-to-end tests of extraction: the program is run as a user runs it, in a
// temporary folder, with answers typed on standard input; its whole output is
// compared byte for byte and the files it leaves are checked.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/format.h"
#include "support/extract_fixture.h"

namespace ruvedi::test {
namespace {

int64_t entry_seconds() { return local_seconds(2001, 2, 3, 4, 5, 6); }

FixtureEntry directory_entry(const std::string& name, uint16_t file_mode = 0x10) {
  FixtureEntry entry;
  entry.header = file_header(name, kEntryStamp);
  entry.header.file_type = format::kTypeDirectory;
  entry.header.file_mode = file_mode;
  return entry;
}

// A header whose name is stored exactly as given, without flag 0x10.
FixtureEntry stored_raw_name(const std::string& name, std::string_view data) {
  FixtureEntry entry = stored("X", data);
  entry.header.name = name;
  entry.header.flags = 0;
  entry.header.name_offset = 0;
  return entry;
}

bool is_read_only(const fs::path& path) { return (status_of(path).st_mode & 0222) == 0; }

using ExtractTest = ExtractFixture;

// ---- The overwrite policy ----------------------------------------------------

enum class Outcome { kExtract, kAskExists, kAskSame, kSkipExists, kSkipSame, kSkipMissing };
enum Target { kMissing, kOlder, kSame, kNewer };

TEST_F(ExtractTest, OverwritePolicyForEverySwitchAndTarget) {
  using enum Outcome;
  struct Row {
    const char* switches;
    Outcome outcome[4];  // for a missing, older, same-dated and newer target
  };
  const Row rows[] = {
      {"", {kExtract, kAskExists, kAskSame, kAskSame}},
      {"c", {kExtract, kAskExists, kAskSame, kAskSame}},  // c alone changes nothing
      {"y", {kExtract, kExtract, kExtract, kExtract}},
      {"n", {kExtract, kSkipExists, kSkipExists, kSkipExists}},
      {"ny", {kExtract, kSkipExists, kSkipExists, kSkipExists}},
      {"nu", {kExtract, kSkipExists, kSkipExists, kSkipExists}},
      {"nf", {kSkipMissing, kSkipExists, kSkipExists, kSkipExists}},
      {"u", {kExtract, kAskExists, kSkipSame, kSkipSame}},
      {"uy", {kExtract, kExtract, kSkipSame, kSkipSame}},
      {"f", {kSkipMissing, kAskExists, kSkipSame, kSkipSame}},
      {"fy", {kSkipMissing, kExtract, kSkipSame, kSkipSame}},
      {"uc", {kExtract, kAskExists, kAskSame, kAskSame}},
      {"fc", {kSkipMissing, kAskExists, kAskSame, kAskSame}},
      {"ucy", {kExtract, kExtract, kExtract, kExtract}},
      {"fcy", {kSkipMissing, kExtract, kExtract, kExtract}},
  };
  const int64_t target_seconds[] = {0, entry_seconds() - 86400, entry_seconds(),
                                    entry_seconds() + 86400};
  const char* target_names[] = {"missing", "older", "same", "newer"};
  write_program({stored("A.TXT", "new")});
  const fs::path target = work_ / "A.TXT";

  for (const Row& row : rows) {
    for (int t = kMissing; t <= kNewer; ++t) {
      SCOPED_TRACE(std::string("switches '") + row.switches + "', target " + target_names[t]);
      reset_work();
      if (t != kMissing) {
        write_file(target, "old");
        ASSERT_TRUE(set_modification_time(target, target_seconds[t]));
      }
      Outcome outcome = row.outcome[t];
      bool asks = outcome == kAskExists || outcome == kAskSame;
      RunResult r = extract({std::string("-xi") + row.switches}, asks ? "y\n" : "");

      std::string middle;
      const std::string lead = padded("A.TXT");
      switch (outcome) {
        case kExtract: middle = stored_entry_lines("A.TXT", 3) + count_line(1); break;
        case kAskExists:
          middle = lead + " exists, Overwrite? " + stored_entry_lines("A.TXT", 3) + count_line(1);
          break;
        case kAskSame:
          middle = lead + " is same or newer, Overwrite? " + stored_entry_lines("A.TXT", 3) +
                   count_line(1);
          break;
        case kSkipExists: middle = lead + " exists, Skipped A.TXT\n" + count_line(0); break;
        case kSkipSame: middle = lead + " is same or newer, Skipped A.TXT\n" + count_line(0); break;
        case kSkipMissing: middle = lead + " does not exist, Skipped A.TXT\n" + count_line(0); break;
      }
      EXPECT_EQ(r.out, prelude() + middle);
      EXPECT_EQ(r.exit_code, 0);

      bool written = outcome == kExtract || asks;
      if (outcome == kSkipMissing) {
        EXPECT_FALSE(fs::exists(target));
      } else {
        EXPECT_EQ(read_text(target), written ? "new" : "old");
        EXPECT_EQ(status_of(target).st_mtime, written ? entry_seconds() : target_seconds[t]);
      }
    }
  }
}

TEST_F(ExtractTest, AnswersToTheOverwriteQuestion) {
  struct Row {
    const char* answers;
    std::string after_question;
    int exit_code;
    const char* content;
  };
  const Row rows[] = {
      {"y\n", stored_entry_lines("A.TXT", 3) + count_line(1), 0, "new"},
      {"yes\n", stored_entry_lines("A.TXT", 3) + count_line(1), 0, "new"},
      // No skips the entry: not counted, and no error.
      {"n\n", "Skipped A.TXT\n" + count_line(0), 0, "old"},
      // Quit ends the run at once; the existing file is left as it was.
      {"q\n", "", 1, "old"},
  };
  write_program({stored("A.TXT", "new"), stored("B.TXT", "bb")});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answers);
    reset_work();
    write_file(work_ / "A.TXT", "old");
    ASSERT_TRUE(set_modification_time(work_ / "A.TXT", entry_seconds() - 60));
    RunResult r = extract({"-xi", "A.TXT"}, row.answers);
    EXPECT_EQ(r.out, prelude() + padded("A.TXT") + " exists, Overwrite? " + row.after_question);
    EXPECT_EQ(r.exit_code, row.exit_code);
    EXPECT_EQ(read_text(work_ / "A.TXT"), row.content);
    EXPECT_FALSE(fs::exists(work_ / "B.TXT"));  // not selected
  }
}

TEST_F(ExtractTest, ReadOnlyTargetIsNotOverwrittenEvenWithYes) {
  hand_work_to_nobody();
  write_program({stored("A.TXT", "new"), stored("B.TXT", "bb")});
  write_file(work_ / "A.TXT", "old");
  give_to_nobody(work_ / "A.TXT");
  ASSERT_EQ(chmod((work_ / "A.TXT").c_str(), 0444), 0);

  RunResult r = extract({"-xiy"}, "", /*as_nobody=*/true);
  EXPECT_EQ(r.out, prelude() + "Can't open A.TXT\nSkipped A.TXT\n" + stored_entry_lines("B.TXT", 2) +
                       count_line(1) + errors_line(1));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(read_text(work_ / "A.TXT"), "old");
  EXPECT_EQ(read_text(work_ / "B.TXT"), "bb");
}

TEST_F(ExtractTest, FolderInThePlaceOfTheFile) {
  // A folder has no date-time to read, so the entry counts as newer; the
  // question is asked, and then the folder cannot be opened as the file.
  write_program({stored("A.TXT", "new")});
  fs::create_directory(work_ / "A.TXT");
  for (const char* switches : {"-xi", "-xiu"}) {
    SCOPED_TRACE(switches);
    RunResult r = extract({switches}, "y\n");
    EXPECT_EQ(r.out, prelude() + padded("A.TXT") + " exists, Overwrite? Can't open A.TXT\n" +
                         "Skipped A.TXT\n" + count_line(0) + errors_line(1));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(fs::is_directory(work_ / "A.TXT"));
  }
}

TEST_F(ExtractTest, OutputPathTooLongToNameIsRefused) {
  // The destination and the stored name together exceed the 511 characters
  // an output path may have.
  const std::string folder(100, 'D');
  const std::string destination = folder + "\\" + folder + "\\" + folder + "\\";
  const std::string name = std::string(250, 'N') + ".TXT";
  write_program({stored(name, "x"), stored("B.TXT", "b")});
  RunResult r = extract({"-xiy", destination});
  EXPECT_EQ(r.out, prelude() + "Can't open " + destination + name + "\nSkipped " + name + "\n" +
                       "Extracting " + padded("B.TXT") + " to " + destination +
                       "B.TXT\nUnstoring     " + byte_count(1) + "OK   \n" + count_line(1) +
                       errors_line(1));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(read_text(work_ / folder / folder / folder / "B.TXT"), "b");
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(work_), {}), 4);
}

// ---- Directories on the way --------------------------------------------------

TEST_F(ExtractTest, MissingDirectoriesAreMadeAfterOneQuestion) {
  struct Row {
    const char* switches;
    const char* answers;
    std::string output;
    int exit_code;
    bool made;
  };
  const std::string name = "SUB\\DEEP\\A.TXT";
  const std::string question = name + ", Create this directory? ";
  const Row rows[] = {
      {"-xi", "y\n", question + stored_entry_lines(name, 3) + count_line(1), 0, true},
      {"-xiy", "", stored_entry_lines(name, 3) + count_line(1), 0, true},
      // Without the folders the file cannot be opened: one error.
      {"-xi", "n\n",
       question + "Can't open " + name + "\nSkipped " + name + "\n" + count_line(0) + errors_line(1),
       1, false},
      {"-xi", "q\n", question, 1, false},
  };
  write_program({stored(name, "abc")});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.switches) + " answers " + row.answers);
    reset_work();
    RunResult r = extract({row.switches}, row.answers);
    EXPECT_EQ(r.out, prelude() + row.output);
    EXPECT_EQ(r.exit_code, row.exit_code);
    if (row.made) {
      EXPECT_EQ(tree_of(work_), (std::set<std::string>{"SUB/", "SUB/DEEP/", "SUB/DEEP/A.TXT"}));
      EXPECT_EQ(read_text(work_ / "SUB" / "DEEP" / "A.TXT"), "abc");
    } else {
      EXPECT_TRUE(tree_of(work_).empty());
    }
  }
}

TEST_F(ExtractTest, DirectoryQuestionIsAskedPerEntryWhileTheFolderIsMissing) {
  // No for the first entry, Yes for the second; the third finds the folder made.
  write_program({stored("SUB\\A.TXT", "a"), stored("SUB\\B.TXT", "b"), stored("SUB\\C.TXT", "c")});
  RunResult r = extract({"-xi"}, "n\ny\n");
  EXPECT_EQ(r.out, prelude() + "SUB\\A.TXT, Create this directory? Can't open SUB\\A.TXT\n" +
                       "Skipped SUB\\A.TXT\n" + "SUB\\B.TXT, Create this directory? " +
                       stored_entry_lines("SUB\\B.TXT", 1) + stored_entry_lines("SUB\\C.TXT", 1) +
                       count_line(2) + errors_line(1));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(tree_of(work_), (std::set<std::string>{"SUB/", "SUB/B.TXT", "SUB/C.TXT"}));
}

TEST_F(ExtractTest, FileWhereADirectoryIsNeeded) {
  write_program({stored("SUB\\A.TXT", "abc")});
  write_file(work_ / "SUB", "a file");
  RunResult r = extract({"-xiy"});
  EXPECT_EQ(r.out, prelude() + "Can't make directory SUB\\A.TXT\nCan't open SUB\\A.TXT\n" +
                       "Skipped SUB\\A.TXT\n" + count_line(0) + errors_line(1));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(read_text(work_ / "SUB"), "a file");
}

// ---- Output paths: e and x, destinations --------------------------------------

TEST_F(ExtractTest, OutputPathFromCommandAndDestination) {
  struct Row {
    std::vector<std::string> args;
    bool lower_case_out_exists;
    const char* answers;
    std::string lines;
    std::string written;  // relative host path of the extracted file
  };
  const std::string name = "SUB\\README.TXT";
  const std::string unstoring = "Unstoring     " + byte_count(6) + "OK   \n";
  const Row rows[] = {
      {{"-xiy"}, false, "", "Extracting " + name + "\n" + unstoring, "SUB/README.TXT"},
      {{"-eiy"}, false, "", "Extracting " + name + " to README.TXT\n" + unstoring, "README.TXT"},
      // The destination keeps the case it was typed in, in messages too; an
      // existing folder is found whatever its case.
      {{"-eiy", "OUT/"}, true, "", "Extracting " + name + " to OUT\\README.TXT\n" + unstoring,
       "out/README.TXT"},
      {{"-eiy", "Out\\"}, true, "", "Extracting " + name + " to Out\\README.TXT\n" + unstoring,
       "out/README.TXT"},
      {{"-eiy", "out/"}, false, "", "Extracting " + name + " to out\\README.TXT\n" + unstoring,
       "out/README.TXT"},
      {{"-xiy", "OuT/"}, true, "", "Extracting " + name + " to OuT\\SUB\\README.TXT\n" + unstoring,
       "out/SUB/README.TXT"},
      // Both the destination and the stored folder are made after one question.
      {{"-xi", "NewDir/"}, false, "y\n",
       "NewDir\\SUB\\README.TXT, Create this directory? Extracting " + name +
           " to NewDir\\SUB\\README.TXT\n" + unstoring,
       "NewDir/SUB/README.TXT"},
      {{"-xiy", "one/Two/three/"}, false, "",
       "Extracting " + name + " to one\\Two\\three\\SUB\\README.TXT\n" + unstoring,
       "one/Two/three/SUB/README.TXT"},
  };
  write_program({stored(name, "readme")});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.size() > 1 ? row.args[0] + " " + row.args[1] : row.args[0]);
    reset_work();
    if (row.lower_case_out_exists) fs::create_directory(work_ / "out");
    RunResult r = extract(row.args, row.answers);
    EXPECT_EQ(r.out, prelude() + row.lines + count_line(1));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_text(work_ / row.written), "readme");
    EXPECT_EQ(status_of(work_ / row.written).st_mtime, entry_seconds());
  }
}

TEST_F(ExtractTest, ShortStoredNameIsPaddedBeforeTheOutputPath) {
  write_program({stored("A.TXT", "a")});
  fs::create_directory(work_ / "out");
  RunResult r = extract({"-xiy", "out\\"});
  EXPECT_EQ(r.out, prelude() + "Extracting " + padded("A.TXT") + " to out\\A.TXT\nUnstoring     " +
                       byte_count(1) + "OK   \n" + count_line(1));
  EXPECT_EQ(read_text(work_ / "out" / "A.TXT"), "a");
}

// ---- Directory entries --------------------------------------------------------

TEST_F(ExtractTest, DirectoryEntriesNewAndExisting) {
  struct Row {
    bool exists;
    const char* switches;
    const char* answers;
    std::string before;  // what precedes the extraction lines
    bool extracted;
    bool made;
  };
  const std::string name = "SUB\\DIR";
  const std::string lines = "Extracting " + name + "\nUnstoring     " + byte_count(0) + "OK   \n";
  const std::string question = name + ", Create this directory? ";
  const Row rows[] = {
      {false, "-xiy", "", "", true, true},
      {false, "-xi", "y\n", question, true, true},
      // No to the question: nothing is made, and the entry is skipped as one
      // error (extract_failures_test.cpp has the other folders not made).
      {false, "-xi", "n\n", question + "Skipped " + name + "\n", false, false},
      // An existing folder meets the overwrite policy like a file; it has no
      // date-time to compare, so the entry is newer.
      {true, "-xi", "y\n", padded(name) + " exists, Overwrite? ", true, true},
      {true, "-xiy", "", "", true, true},
      {true, "-xin", "", padded(name) + " exists, Skipped " + name + "\n", false, true},
  };
  write_program({directory_entry(name)});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.exists ? "existing, " : "new, ") + row.switches + " " + row.answers);
    reset_work();
    if (row.exists) fs::create_directories(work_ / "SUB" / "DIR");
    RunResult r = extract({row.switches}, row.answers);
    bool declined = !row.extracted && !row.exists;
    EXPECT_EQ(r.out, prelude() + row.before + (row.extracted ? lines : "") +
                         count_line(row.extracted ? 1 : 0) + (declined ? errors_line(1) : ""));
    EXPECT_EQ(r.exit_code, declined ? 1 : 0);
    EXPECT_EQ(fs::is_directory(work_ / "SUB" / "DIR"), row.made);
  }
}

TEST_F(ExtractTest, DirectoryEntryMarkedReadOnlyStaysUsable) {
  hand_work_to_nobody();
  write_program({directory_entry("SUB", 0x11), stored("SUB\\A.TXT", "a")});
  RunResult r = extract({"-xiy"}, "", /*as_nobody=*/true);
  EXPECT_EQ(r.out, prelude() + "Extracting SUB\nUnstoring     " + byte_count(0) + "OK   \n" +
                       stored_entry_lines("SUB\\A.TXT", 1) + count_line(2));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_text(work_ / "SUB" / "A.TXT"), "a");
}

// ---- File types, host systems, attributes and date-times ----------------------

TEST_F(ExtractTest, TextAndForeignEntriesAreWrittenByTheirType) {
  struct Row {
    uint8_t file_type;
    uint8_t host_os;
    std::string data;
    std::string first_line;
    std::string written;
  };
  const Row rows[] = {
      // Text keeps its line ends here: the host's text files use a line feed alone.
      {1, 0, "one\ntwo\r\n", "Extracting T.TXT\n", "one\ntwo\r\n"},
      // Text from another system loses bit 7 on the way to the file.
      {1, 2, "\xC1\xE2\n", "Extracting T.TXT\n", "Ab\n"},
      {0, 0, std::string("\xC1\0\xFF", 3), "Extracting T.TXT\n", std::string("\xC1\0\xFF", 3)},
      {0, 2, std::string("\xC1\0\xFF", 3), "Extracting T.TXT, Binary file from another OS!\n",
       std::string("\xC1\0\xFF", 3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("type " + std::to_string(row.file_type) + " host " + std::to_string(row.host_os));
    reset_work();
    FixtureEntry entry = stored("T.TXT", row.data);
    entry.header.file_type = row.file_type;
    entry.header.host_os = row.host_os;
    write_program({entry});
    RunResult r = extract({"-xiy"});
    EXPECT_EQ(r.out, prelude() + row.first_line + "Unstoring     " + byte_count(row.data.size()) +
                         "OK   \n" + count_line(1));
    EXPECT_EQ(read_text(work_ / "T.TXT"), row.written);
  }
}

TEST_F(ExtractTest, AttributesOfDosEntriesAndDateTimesOfAll) {
  struct Row {
    uint8_t host_os;
    uint16_t file_mode;
    unsigned umask;
    unsigned mode;  // the extracted file's permissions
  };
  const Row rows[] = {
      {0, 0x21, 022, 0444},  // read-only and archive
      {0, 0x01, 022, 0444},
      {0, 0x27, 022, 0444},  // hidden and system have no counterpart
      {0, 0x20, 022, 0644},
      {2, 0x21, 022, 0644},  // another system's mode bits are not DOS attributes
      {0, 0x21, 077, 0400},
      // A umask that takes the owner's write permission: a DOS entry that is
      // not read-only may still be written, another system's keeps what the
      // system gives; both get their date-time all the same.
      {0, 0x20, 0222, 0644},
      {2, 0x20, 0222, 0444},
  };
  // Run as nobody: the date-time must be set before the file turns read-only.
  hand_work_to_nobody();
  for (const Row& row : rows) {
    SCOPED_TRACE("host " + std::to_string(row.host_os) + " mode " + std::to_string(row.file_mode) +
                 " umask " + std::to_string(row.umask));
    for (const auto& item : fs::directory_iterator(work_)) fs::remove_all(item.path());
    FixtureEntry entry = stored("A.BIN", "abc");
    entry.header.host_os = row.host_os;
    entry.header.file_mode = row.file_mode;
    write_program({entry});
    RunOptions options;
    options.cwd = work_;
    options.as_nobody = true;
    options.umask = row.umask;
    RunResult r = run_host(program_, {"-xiy"}, options);
    std::string first_line = row.host_os == 0 ? "Extracting A.BIN\n"
                                              : "Extracting A.BIN, Binary file from another OS!\n";
    EXPECT_EQ(r.out, prelude() + first_line + "Unstoring     " + byte_count(3) + "OK   \n" +
                         count_line(1));
    struct stat status = status_of(work_ / "A.BIN");
    EXPECT_EQ(status.st_mode & 07777, row.mode);
    EXPECT_EQ(status.st_mtime, entry_seconds());
    EXPECT_EQ(status.st_uid, kNobody);
  }
}

// ---- Names that would leave the destination -------------------------------------

TEST_F(ExtractTest, UnsafeNamesAreRefusedAndNothingIsWrittenOutsideTheDestination) {
  struct Row {
    FixtureEntry entry;
    std::vector<std::string> args;
    std::string shown_name;
  };
  const Row rows[] = {
      {stored("..\\A.TXT", "x"), {"-xiy"}, "..\\A.TXT"},
      {stored("..\\A.TXT", "x"), {"-xiy", "out\\"}, "..\\A.TXT"},
      {stored("SUB\\..\\..\\A.TXT", "x"), {"-xiy"}, "SUB\\..\\..\\A.TXT"},
      {stored("\\ETC\\X", "x"), {"-xiy"}, "\\ETC\\X"},
      {stored("C:X", "x"), {"-xiy"}, "C:X"},
      {stored("C:X", "x"), {"-eiy"}, "C:X"},
      {stored("SUB\\C:X", "x"), {"-xiy"}, "SUB\\C:X"},
      // Without flag 0x10 a '/' stays in the name, and the host takes it as a separator.
      {stored_raw_name("A/../../X", "x"), {"-xiy"}, "A/../../X"},
      {stored_raw_name("A/../../X", "x"), {"-eiy"}, "A/../../X"},
      {stored_raw_name("../A.TXT", "x"), {"-xiy"}, "../A.TXT"},
      {stored_raw_name("/ETC/X", "x"), {"-xiy"}, "/ETC/X"},
  };
  // Every folder from the temporary one down is nobody's, so a name that got
  // through would be written; /etc is not nobody's, so nothing can harm the machine.
  work_ = tmp_ / "jail" / "cell" / "work";
  fs::create_directories(work_);
  hand_work_to_nobody();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown_name + " with " + row.args[0]);
    for (const auto& item : fs::directory_iterator(work_)) fs::remove_all(item.path());
    if (row.args.size() > 1) {
      fs::create_directory(work_ / "out");
      give_to_nobody(work_ / "out");
    }
    // The entry after the refused one shows that the run goes on.
    write_program({row.entry, stored("OK.TXT", "ok")});
    RunResult r = extract(row.args, "", /*as_nobody=*/true);
    std::string ok_lines = row.args.size() > 1
                               ? "Extracting " + padded("OK.TXT") + " to out\\OK.TXT\nUnstoring     " +
                                     byte_count(2) + "OK   \n"
                               : stored_entry_lines("OK.TXT", 2);
    EXPECT_EQ(r.out, prelude() + "Unsafe path, Skipped " + row.shown_name + "\n" + ok_lines +
                         count_line(1) + errors_line(1));
    EXPECT_EQ(r.exit_code, 1);
    std::set<std::string> expected = {"cell/", "cell/work/", "cell/work/OK.TXT"};
    if (row.args.size() > 1) expected = {"cell/", "cell/work/", "cell/work/out/", "cell/work/out/OK.TXT"};
    EXPECT_EQ(tree_of(tmp_ / "jail"), expected);
  }
  EXPECT_FALSE(fs::exists("/etc/X"));
  EXPECT_FALSE(fs::exists("/ETC"));
}

TEST_F(ExtractTest, UnderTheECommandOnlyTheShortNameIsWritten) {
  // The stored path is not used by e, so a parent reference in it goes nowhere.
  write_program({stored("..\\A.TXT", "a")});
  RunResult r = extract({"-eiy"});
  EXPECT_EQ(r.out, prelude() + "Extracting " + padded("..\\A.TXT") + " to A.TXT\nUnstoring     " +
                       byte_count(1) +
                       "OK   \n" + count_line(1));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(tree_of(tmp_.path()), (std::set<std::string>{"PROG.EXE", "work/", "work/A.TXT"}));
}

// ---- The real self-extracting file ----------------------------------------------

TEST_F(ExtractTest, SelfExtractingFileRestoresPathsDatesAndReadOnlyBits) {
  const uint32_t other_stamp = dos_date_time(1999, 12, 31, 23, 59, 58);
  std::string big(20000, 'z');
  for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);

  FixtureEntry text = stored("DOCS\\README.TXT", "Read me.\n");
  text.header.file_type = format::kTypeText;
  FixtureEntry packed = stored("DOCS\\DATA.BIN", big, other_stamp);
  packed.compress = true;
  packed.header.file_mode = 0x21;
  FixtureEntry plain = stored("TOOL.BIN", "tool", other_stamp);
  plain.header.file_mode = 0x01;

  // The stub of each machine, the other's under qemu-user.
  for (ProgramKind kind : {ProgramKind::Stub, ProgramKind::CrossStub}) {
    SCOPED_TRACE(kind_name(kind));
    reset_work();
    std::vector<uint8_t> archive = build_archive(
        main_header("Setup files\n"), {directory_entry("DOCS"), text, packed, plain});
    const fs::path setup = tmp_ / "setup.run";
    write_program_file(setup, archive, kind);

    RunOptions options;
    options.cwd = work_;
    options.stdin_text = "y\ny\n";
    RunResult r = run(program_command(kind, setup), options);

    std::string own = fs::canonical(setup).string();
    std::replace(own.begin(), own.end(), '/', '\\');
    std::string expected = banner("setup.run") + "Processing archive: " + own + "\n" +
                           "Archive date      : 1993-05-12 10:20:30\n" + "Setup files\n" +
                           "Continue extraction? " + "DOCS, Create this directory? " +
                           "Extracting DOCS\nUnstoring     " + byte_count(0) + "OK   \n" +
                           "Extracting DOCS\\README.TXT\nUnstoring     " + byte_count(9) +
                           "   0%\b\b\b\b\b 100%\b\b\b\b\bOK   \n" +
                           "Extracting DOCS\\DATA.BIN\nUncompressing " + byte_count(big.size()) +
                           "   0%\b\b\b\b\bOK   \n" +
                           "Extracting TOOL.BIN\nUnstoring     " + byte_count(4) +
                           "   0%\b\b\b\b\b 100%\b\b\b\b\bOK   \n" + count_line(4);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.exit_code, 0);

    EXPECT_EQ(tree_of(work_), (std::set<std::string>{"DOCS/", "DOCS/README.TXT", "DOCS/DATA.BIN",
                                                      "TOOL.BIN"}));
    EXPECT_EQ(read_text(work_ / "DOCS" / "README.TXT"), "Read me.\n");
    EXPECT_EQ(read_text(work_ / "DOCS" / "DATA.BIN"), big);
    EXPECT_EQ(read_text(work_ / "TOOL.BIN"), "tool");
    EXPECT_EQ(status_of(work_ / "DOCS" / "README.TXT").st_mtime, entry_seconds());
    EXPECT_EQ(status_of(work_ / "DOCS" / "DATA.BIN").st_mtime, local_seconds(1999, 12, 31, 23, 59, 58));
    EXPECT_EQ(status_of(work_ / "TOOL.BIN").st_mtime, local_seconds(1999, 12, 31, 23, 59, 58));
    EXPECT_FALSE(is_read_only(work_ / "DOCS" / "README.TXT"));
    EXPECT_TRUE(is_read_only(work_ / "DOCS" / "DATA.BIN"));
    EXPECT_TRUE(is_read_only(work_ / "TOOL.BIN"));
  }
}

}  // namespace
}  // namespace ruvedi::test
