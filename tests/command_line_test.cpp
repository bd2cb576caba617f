// The command line, end to end: switch groups and the switch character, the
// end of switches, the destination and the name patterns, the password rules,
// the quiet switch, the help text and the start-up failures. Each case runs
// ruvedi-host over a fixture and compares its whole standard output; listings
// make the effect of an argument visible (which entries, which form).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control/options.h"
#include "control/startup.h"
#include "support/listing_text.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

constexpr char kHelp[] =
    "Usage: RUVEDI [-command] [-switch(s)] [directory\\] [file(s)]\n"
    "\n"
    "Commands:\n"
    "e: Extract files            v: Verbosely list contents\n"
    "l: List contents            x: eXtract files with pathname (default)\n"
    "t: Test contents\n"
    "\n"
    "Switches:\n"
    "a: show ANSI comments       n: only New files\n"
    "c: skip time stamp Check    p: match with Pathname\n"
    "f: Freshen existing files   s: Skip security check\n"
    "g: unGarble with password   u: Update files\n"
    "i: no progress Indicator    y: assume Yes on queries\n"
    "\n"
    "Without a command, asks once and then extracts every file with its path.\n"
    "Exit code 0 when all went well, 1 after any error, refusal or break.\n";


// 1993-05-12 10:20:30
constexpr uint32_t kTime = 0x1AAC528F;
// The entries of the fixture: names chosen so that an argument taken as a
// pattern instead of a switch (or the reverse) changes what is listed.
const char* const kEntryNames[] = {"A.TXT", "SUB\\B.TXT", "-T", "-V", "T", "V"};

std::string line_end() { return "         0          0 0.000 93-05-12 10:20:30 00000000 A--W "; }

// The brief listing of the named entries (each of which is an empty stored file).
std::string brief(const std::vector<std::string>& short_names) {
  if (short_names.empty()) return "     0 file(s)\n";
  std::string out = kBriefHeadings;
  for (const std::string& name : short_names) {
    bool in_path = name == "B.TXT";
    out += name + std::string(13 - name.size(), ' ') + line_end() + (in_path ? "B+0 \n" : "B 0 \n");
  }
  char totals[128];
  std::snprintf(totals, sizeof totals,
                "------------ ---------- ---------- -----\n %5d files          0          0 0.000\n",
                static_cast<int>(short_names.size()));
  return out + totals;
}

std::string verbose(const std::vector<std::string>& names) {
  std::string out = kVerboseHeadings;
  for (const std::string& name : names) {
    std::string column = name.size() < 12 ? name + std::string(12 - name.size(), ' ') : name;
    out += column + "\n 6  MS-DOS   " + line_end() + (name.find('\\') != std::string::npos ? "B+0 \n" : "B 0 \n");
  }
  char totals[128];
  std::snprintf(totals, sizeof totals,
                "------------ ---------- ---------- -----\n %5d files          0          0 0.000\n",
                static_cast<int>(names.size()));
  return out + totals;
}

class CommandLine : public ::testing::Test {
 protected:
  CommandLine() {
    std::vector<FixtureEntry> entries;
    for (const char* name : kEntryNames) {
      FixtureEntry entry;
      entry.header = file_header(name, kTime);
      entries.push_back(entry);
    }
    program_ = dir_ / "PROG.EXE";
    write_file(program_, program_file_with(build_archive(main_header(), entries)));
    std::vector<FixtureEntry> none;
    empty_program_ = dir_ / "EMPTY.EXE";
    write_file(empty_program_, program_file_with(build_archive(main_header(), none)));
  }
  RunResult run_on(const std::vector<std::string>& args, const RunOptions& options = {}) {
    RunResult r = run_host(program_, args, options);
    EXPECT_EQ(r.err, "");  // the program writes nothing to standard error
    return r;
  }
  std::string start() const { return run_preamble(program_); }

  TempDir dir_;
  fs::path program_;
  fs::path empty_program_;
};

TEST_F(CommandLine, SwitchesChooseCommandAndForm) {
  const std::vector<std::string> everything{"A.TXT", "B.TXT", "-T", "-V", "T", "V"};
  const struct {
    std::vector<std::string> args;
    std::string listing;
  } cases[] = {
      {{"-l"}, brief(everything)},
      {{"-lv"}, brief(everything)},
      {{"-vl"}, brief(everything)},
      {{"-v", "-l"}, brief(everything)},
      {{"-V"}, verbose({"A.TXT", "SUB\\B.TXT", "-T", "-V", "T", "V"})},
      {{"-lt"}, brief(everything)},  // l wins over t
      {{"-lacfinsuz"}, brief(everything)},
      {{"-", "-l"}, brief(everything)},  // the switch character alone sets nothing
      {{"/", "/l"}, brief(everything)},
      // The switch character is fixed by its first use: the other one starts a name.
      {{"-l", "/t"}, brief({"T"})},
      {{"/l", "-t"}, brief({"-T"})},
      {{"/v", "-v"}, verbose({"-V"})},
      // Two equal switch characters end the switches.
      {{"-l", "--", "-v"}, brief({"-V"})},
      {{"-l", "--", "-v", "-t"}, brief({"-T", "-V"})},
      {{"/l", "//", "/v"}, brief({"V"})},  // "/v" names "\V", whose anchor is stepped over
      {{"-l", "-", "-v"}, brief(everything)},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    RunResult r = run_on(c.args);
    EXPECT_EQ(r.out, start() + c.listing) << label;
    EXPECT_EQ(r.exit_code, 0) << label;
  }
}

TEST_F(CommandLine, HelpForLettersOutsideTheTable) {
  const std::vector<std::vector<std::string>> cases{
      {"-?"}, {"-k"}, {"/?"}, {"-K"}, {"--x"}, {"---"}, {"-l?"}, {"-y?"}, {"-qy?"}, {"-l", "-?"},
      {"A.TXT", "-?"}, {"-gpw", "-?"}, {"-1"}, {"-l", "-x", "-b"},
  };
  for (const auto& args : cases) {
    RunResult r = run_on(args);
    EXPECT_EQ(r.out, banner("PROG.EXE") + kHelp) << args.back();
    EXPECT_EQ(r.exit_code, 1) << args.back();
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CommandLine, HelpComesBeforeAnyLaterArgument) {
  // The arguments are taken left to right: help ends the run before a 65th name.
  std::vector<std::string> args{"-?"};
  for (int i = 0; i < 70; ++i) args.push_back("N" + std::to_string(i));
  RunResult r = run_on(args);
  EXPECT_EQ(r.out, banner("PROG.EXE") + kHelp);
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(CommandLine, SixtyFourNamesAtMost) {
  std::vector<std::string> args{"-l"};
  for (int i = 0; i < 63; ++i) args.push_back("N" + std::to_string(i) + ".*");
  args.push_back("t");
  RunResult r = run_on(args);
  EXPECT_EQ(r.out, start() + brief({"T"}));
  EXPECT_EQ(r.exit_code, 0);

  // A destination is not among the 64.
  args.insert(args.begin() + 1, "OUT\\");
  r = run_on(args);
  EXPECT_EQ(r.out, start() + brief({"T"}));
  EXPECT_EQ(r.exit_code, 0);

  // The limit counts arguments, duplicates included.
  std::vector<std::string> same{"-l"};
  for (int i = 0; i < 64; ++i) same.push_back(i % 2 ? "a.txt" : "A.TXT");
  r = run_on(same);
  EXPECT_EQ(r.out, start() + brief({"A.TXT"}));
  EXPECT_EQ(r.exit_code, 0);

  // A 65th ends the run before the banner; later arguments are not looked at.
  for (auto extra : {std::vector<std::string>{"ONE.MORE"}, std::vector<std::string>{"ONE.MORE", "-?"}}) {
    std::vector<std::string> too_many = same;
    too_many.insert(too_many.end(), extra.begin(), extra.end());
    r = run_on(too_many);
    EXPECT_EQ(r.out, "\nToo many arguments\n");
    EXPECT_EQ(r.exit_code, 1);
  }
}

TEST_F(CommandLine, DestinationOnlyInFrontOfThePatterns) {
  const std::vector<std::string> everything{"A.TXT", "B.TXT", "-T", "-V", "T", "V"};
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> listed;
  } cases[] = {
      {{"-l", "OUT\\"}, everything},
      {{"-l", "out/"}, everything},  // '/' becomes '\' in a name argument
      {{"-l", "A:"}, everything},
      {{"-l", "C:\\TARGET\\"}, everything},
      {{"-l", "OUT\\", "A.TXT"}, {"A.TXT"}},
      // After a pattern, or after a first destination, it is a pattern that
      // selects only entries with an empty own name.
      {{"-l", "A.TXT", "OUT\\"}, {"A.TXT"}},
      {{"-l", "X\\", "Y\\"}, {}},
      {{"-l", "X\\", "SUB\\"}, {}},
      {{"-l", "X:", "sub\\*.*"}, {"B.TXT"}},
      {{"-l", "*.TXT", "A:"}, {"A.TXT", "B.TXT"}},
  };
  for (const auto& c : cases) {
    RunResult r = run_on(c.args);
    EXPECT_EQ(r.out, start() + brief(c.listed)) << c.args[1] << " " << c.args.back();
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(CommandLine, PasswordRules) {
  const std::vector<std::string> everything{"A.TXT", "B.TXT", "-T", "-V", "T", "V"};
  // Missing: g at the end of its argument, with no password given before it.
  for (const auto& args : std::vector<std::vector<std::string>>{{"-g"}, {"-yg"}, {"-lg"}, {"-g", "-l"}}) {
    RunResult r = run_on(args);
    EXPECT_EQ(r.out, banner("PROG.EXE") + "\nPassword missing\n") << args.back();
    EXPECT_EQ(r.exit_code, 1) << args.back();
  }
  // With '-' as switch character, /g is a pattern, not the switch.
  RunResult r = run_on({"-l", "/g"});
  EXPECT_EQ(r.out, start() + brief({}));
  EXPECT_EQ(r.exit_code, 0);
  // The rest of the argument is the password, switch letters included.
  r = run_on({"-vgl"});
  EXPECT_EQ(r.out, start() + verbose({"A.TXT", "SUB\\B.TXT", "-T", "-V", "T", "V"}));
  r = run_on({"-lg?"});
  EXPECT_EQ(r.out, start() + brief(everything));
  EXPECT_EQ(r.exit_code, 0);
  // A later lone g keeps the password given before.
  r = run_on({"-gSecret", "-lg"});
  EXPECT_EQ(r.out, start() + brief(everything));
  EXPECT_EQ(r.exit_code, 0);
  // -gl is a password, so no command is given: the default extraction asks first.
  RunOptions answer_no;
  answer_no.stdin_text = "n\n";
  r = run_on({"-gl"}, answer_no);
  EXPECT_EQ(r.out, start() + "Continue extraction? ");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(CommandLine, QuietNeedsYes) {
  const std::vector<std::string> everything{"A.TXT", "B.TXT", "-T", "-V", "T", "V"};
  RunResult r = run_on({"-q", "-l"});
  EXPECT_EQ(r.out, start() + brief(everything));
  EXPECT_EQ(r.exit_code, 0);

  for (const auto& args : std::vector<std::vector<std::string>>{{"-qy", "-l"}, {"-lyq"}, {"-q", "-y", "-v"}}) {
    r = run_on(args);
    EXPECT_EQ(r.out, "") << args.back();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
  }
  // No question under -qy, and nothing seen of a fatal message either.
  r = run_host(empty_program_, {"-qy"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit_code, 0);
  r = run_host(dir_ / "MISSING.EXE", {"-qy", "-l"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit_code, 1);
  r = run_on({"-qyg"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(CommandLine, CountLineForEveryCommandOnAnEmptyArchive) {
  const std::vector<std::vector<std::string>> cases{{"-l"}, {"-v"}, {"-t"}, {"-e"}, {"-x"}, {"-y"}, {"-ex"}};
  for (const auto& args : cases) {
    RunResult r = run_host(empty_program_, args);
    EXPECT_EQ(r.out, run_preamble(empty_program_) + "     0 file(s)\n") << args[0];
    EXPECT_EQ(r.exit_code, 0) << args[0];
  }
}

TEST_F(CommandLine, OwnPathAsGivenInDosSpelling) {
  fs::create_directories(dir_ / "sub dir");
  fs::copy_file(program_, dir_ / "sub dir" / "My.Prog.run");
  const std::vector<std::string> everything{"A.TXT", "B.TXT", "-T", "-V", "T", "V"};

  RunResult r = run_host(dir_ / "sub dir" / "My.Prog.run", {"-l"});
  EXPECT_EQ(r.out, banner("My.Prog.run") + "Processing archive: " + dos_spelling(dir_ / "sub dir" / "My.Prog.run") +
                       "\nArchive date      : 1993-05-12 10:20:30\n" + brief(everything));

  // A relative path is shown as given.
  RunOptions in_dir;
  in_dir.cwd = dir_.path();
  r = run_host("sub dir/My.Prog.run", {"-l"}, in_dir);
  EXPECT_EQ(r.out, banner("My.Prog.run") + "Processing archive: sub dir\\My.Prog.run\n" +
                       "Archive date      : 1993-05-12 10:20:30\n" + brief(everything));
  r = run_host("PROG.EXE", {"-l"}, in_dir);
  EXPECT_EQ(r.out, banner("PROG.EXE") + "Processing archive: PROG.EXE\n" +
                       "Archive date      : 1993-05-12 10:20:30\n" + brief(everything));
}

TEST_F(CommandLine, ProgramFileThatCannotBeOpened) {
  const fs::path missing = dir_ / "MISSING.EXE";
  RunResult r = run_host(missing, {"-l"});
  EXPECT_EQ(r.out, banner("MISSING.EXE") + "\nCan't open " + dos_spelling(missing) + "\n");
  EXPECT_EQ(r.exit_code, 1);

  // A directory cannot be opened as a file either.
  fs::create_directories(dir_ / "FOLDER.EXE");
  r = run_host(dir_ / "FOLDER.EXE", {"-l"});
  EXPECT_EQ(r.out, banner("FOLDER.EXE") + "\nCan't open " + dos_spelling(dir_ / "FOLDER.EXE") + "\n");
  EXPECT_EQ(r.exit_code, 1);

  // Nor a file its user may not read.
  fs::path secret = dir_ / "SECRET.EXE";
  fs::copy_file(program_, secret);
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  RunOptions nobody;
  nobody.as_nobody = true;
  r = run_host(secret, {"-l"}, nobody);
  EXPECT_EQ(r.out, banner("SECRET.EXE") + "\nCan't open " + dos_spelling(secret) + "\n");
  EXPECT_EQ(r.exit_code, 1);
}

// The pattern list itself: distinct patterns in order of first appearance,
// compared exactly (start-up upper-cases them before they are added).
TEST(NamePatternList, DuplicatesAreStoredOnce) {
  name_pattern_count = 0;
  add_name_pattern("A.TXT");
  add_name_pattern("SUB\\*.*");
  add_name_pattern("A.TXT");
  add_name_pattern("a.txt");
  ASSERT_EQ(name_pattern_count, 3);
  EXPECT_STREQ(name_patterns[0], "A.TXT");
  EXPECT_STREQ(name_patterns[1], "SUB\\*.*");
  EXPECT_STREQ(name_patterns[2], "a.txt");
  EXPECT_EQ(find_name_pattern("A.TXT"), 1);
  EXPECT_EQ(find_name_pattern("SUB\\*.*"), 2);
  EXPECT_EQ(find_name_pattern("a.txt"), 3);
  EXPECT_EQ(find_name_pattern("A.TX"), 0);
  name_pattern_count = 0;
}

}  // namespace
}  // namespace ruvedi::test
