// The command an archive carries (the main header's X record), end to end
// through both programs: ruvedi-host and the stub of each machine (the other
// machine's under qemu-user, whose /bin/sh is the host's own, run natively).
// The question and its answers, y, the words after "--" as the command's
// "$@", the folder it runs in, its environment, its exit code as the
// program's (128 + N when signal N ended it), the program waiting through a
// Ctrl-C; the lines that say why it was not run; a damaged record; the
// private temporary folder of --temp, gone after the command, after a break
// and after a Ctrl-C that ends the command, whatever the command left in it;
// and a TMPDIR mounted noexec. Last, a round trip through ruvedi-pack.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "archive/extension_records.h"
#include "support/both_programs.h"
#include "support/extraction_text.h"
#include "support/record_bytes.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

using Bytes = std::vector<uint8_t>;


constexpr uint8_t kTemporary = kCommandFlagTemporaryFolder;

// Two stored files, extracted with the i switch (no progress display).
std::vector<FixtureEntry> two_files() {
  std::vector<FixtureEntry> entries(2);
  entries[0].header = file_header("A.TXT");
  entries[0].data = bytes_of("alpha\n");
  entries[1].header = file_header("B.DAT");
  entries[1].data = bytes_of("beta\n");
  return entries;
}
const std::string kTwoFilesOut =
    stored_entry_lines("A.TXT", 6) + stored_entry_lines("B.DAT", 5) + count_line(2);

// The first line of the folder's listing as ls gives it, then the command's
// arguments: what most commands below print.
const std::string kWhereAndWhat = "pwd -P; printf '[%s]' \"$#\" \"$@\"; echo";

class CommandAfterExtraction : public ::testing::TestWithParam<ProgramKind> {
 protected:
  CommandAfterExtraction() { fs::create_directories(here_); }

  // The program file, holding the two files and the records given for the
  // main header.
  void make_program(const std::vector<Bytes>& main_records, std::vector<FixtureEntry> entries = two_files()) {
    pack::HeaderFields main = main_header();
    main.extended_headers = main_records;
    write_program_file(program_, build_archive(main, entries), GetParam());
  }
  void make_program(uint8_t flags, const std::string& command) { make_program({command_record(flags, command)}); }

  RunResult run_here(const std::vector<std::string>& args, RunOptions options = {}) {
    if (!options.cwd) options.cwd = here_;
    RunResult r = run_program(GetParam(), program_, args, options);
    EXPECT_EQ(r.signal, 0) << "the program itself was ended by a signal";
    return r;
  }
  std::string preamble() const { return run_preamble(program_); }
  // The folders named like the temporary folder in tmp_.
  std::vector<std::string> temporary_folders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp_)) names.push_back(entry.path().filename().string());
    return names;
  }
  RunOptions with_tmpdir(const fs::path& tmpdir) const {
    RunOptions options;
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "TMPDIR=" + tmpdir.string()};
    return options;
  }

  TempDir dir_;
  fs::path program_ = dir_ / "SETUP.RUN";
  fs::path here_ = dir_ / "here";   // the current folder of each run
  fs::path tmp_ = dir_ / "tmp";     // TMPDIR, where made
};

TEST_P(CommandAfterExtraction, AskedAfterTheExtractionAndAnsweredAsEveryQuestion) {
  make_program(0, "echo ran; exit 3");
  const std::string question = preamble() + kTwoFilesOut + "Run echo ran; exit 3? ";
  const struct {
    std::string input;
    std::string after_question;
    int exit_code;
  } cases[] = {
      {"y\n", "ran\n", 3},
      {"YES\n", "ran\n", 3},
      {"maybe\ny\n", "Yes, No, or Quit? ran\n", 3},
      {"n\n", "", 0},    // the files are out as asked: nothing more, exit code 0
      {"q\n", "", 1},    // Quit, as at every question
      {"", "", 1},       // the end of input is a Quit
  };
  for (const auto& c : cases) {
    fs::remove_all(here_);
    fs::create_directories(here_);
    RunOptions options;
    options.stdin_text = c.input;
    RunResult r = run_here({"-xi"}, options);
    EXPECT_EQ(r.out, question + c.after_question) << c.input;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.input;
    EXPECT_EQ(read_text(here_ / "A.TXT"), "alpha\n") << c.input;
  }

  // Without a command letter, "Continue extraction?" comes first; with y,
  // neither question is asked.
  fs::remove_all(here_);
  fs::create_directories(here_);
  RunOptions options;
  options.stdin_text = "y\ny\n";
  RunResult r = run_here({"-i"}, options);
  EXPECT_EQ(r.out, preamble() + "Continue extraction? " + kTwoFilesOut + "Run echo ran; exit 3? ran\n");
  fs::remove_all(here_);
  fs::create_directories(here_);
  r = run_here({"-iy"});
  EXPECT_EQ(r.out, preamble() + kTwoFilesOut + "ran\n");
  EXPECT_EQ(r.exit_code, 3);
}

TEST_P(CommandAfterExtraction, TheCommandIsShownWholeAndMasked) {
  // Control characters as '?', like every name; a command of 2047 bytes
  // whole, not cut where names are.
  const std::string long_command = ": " + std::string(2036, 'x') + "; echo ok";
  ASSERT_EQ(long_command.size(), 2047u);
  const struct {
    std::string command;
    std::string shown;
  } cases[] = {
      {"echo one\necho two\t\x1b[2J", "echo one?echo two??[2J"},
      {long_command, long_command},
  };
  for (const auto& c : cases) {
    make_program(0, c.command);
    RunOptions options;
    options.stdin_text = "n\n";
    RunResult r = run_here({"-xi", "NONE"}, options);  // nothing selected: nothing to overwrite
    EXPECT_EQ(r.out, preamble() + count_line(0) + "Run " + c.shown + "? ") << c.shown.substr(0, 40);
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_P(CommandAfterExtraction, TheWordsAfterTwoDashesAreTheCommandsArguments) {
  make_program(0, "printf '[%s]' \"$0\" \"$#\" \"$@\"; echo");
  // Not patterns (both files come out), not a destination, not switches,
  // and passed as typed: '/' stays '/', case stays.
  RunResult r = run_here({"-xiy", "--", "A.TXT", "b c", "--", "-x", "out/", "*.Dat", ""});
  EXPECT_EQ(r.out, preamble() + kTwoFilesOut + "[sh][7][A.TXT][b c][--][-x][out/][*.Dat][]\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(fs::exists(here_ / "out"));

  // Before "--", names are patterns and a destination, as ever.
  fs::remove_all(here_);
  fs::create_directories(here_);
  r = run_here({"-xiy", "out/", "*.TXT", "--", "one"});
  EXPECT_EQ(r.out, preamble() + "Extracting A.TXT        to out\\A.TXT\nUnstoring     " + byte_count(6) + "OK   \n" +
                       count_line(1) + "[sh][1][one]\n");
  EXPECT_TRUE(fs::exists(here_ / "out" / "A.TXT"));
  EXPECT_FALSE(fs::exists(here_ / "out" / "B.DAT"));

  // Without a command in the archive, the words after "--" are patterns still.
  make_program(std::vector<Bytes>{});
  fs::remove_all(here_);
  fs::create_directories(here_);
  r = run_here({"-xiy", "--", "*.TXT"});
  EXPECT_EQ(r.out, preamble() + stored_entry_lines("A.TXT", 6) + count_line(1));
  EXPECT_EQ(r.exit_code, 0);
}

TEST_P(CommandAfterExtraction, ExitCodeIsTheCommandsAnd128PlusTheSignalThatEndedIt) {
  const struct {
    std::string command;
    int exit_code;
  } cases[] = {
      {"true", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -9 $$", 128 + SIGKILL},
      {"kill -TERM $$", 128 + SIGTERM},
      {"kill -SEGV $$", 128 + SIGSEGV},
  };
  for (const auto& c : cases) {
    make_program(0, c.command);
    fs::remove_all(here_);
    fs::create_directories(here_);
    RunResult r = run_here({"-xiy"});
    EXPECT_EQ(r.out, preamble() + kTwoFilesOut) << c.command;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.command;
  }

  // The command starts with the signals as the user's shell would give them:
  // a file-size limit ends it (the program itself only passes over SIGXFSZ);
  // and an ignored SIGCHLD, inherited from whoever started the program, does
  // not cost the command's exit code.
  make_program(0, "exec head -c 3000 /dev/zero > big");
  fs::remove_all(here_);
  fs::create_directories(here_);
  RunOptions limited;
  limited.file_size_limit = 1000;
  RunResult r = run_here({"-xiy"}, limited);
  EXPECT_EQ(r.out, preamble() + kTwoFilesOut);
  EXPECT_EQ(r.exit_code, 128 + SIGXFSZ);

  make_program(0, "exit 3");
  fs::remove_all(here_);
  fs::create_directories(here_);
  RunOptions ignoring;
  ignoring.ignored_signals = {SIGCHLD};
  r = run_here({"-xiy"}, ignoring);
  EXPECT_EQ(r.exit_code, 3);
}

TEST_P(CommandAfterExtraction, RunsInTheDestinationWithTheArchiveAndStartFolderInItsEnvironment) {
  make_program(0, "pwd -P; ls; echo \"$RUVEDI_ARCHIVE\"; echo \"$RUVEDI_PWD\"; printf '%s\\n' \"$RUVEDI_OTHER\"");
  RunOptions options;
  // Inherited values are replaced; other variables are passed on.
  options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "RUVEDI_PWD=/stale", "RUVEDI_OTHER=kept",
                                                 "RUVEDI_ARCHIVE=/stale"};
  const std::string archive_and_start = program_.string() + "\n" + here_.string() + "\nkept\n";

  // The current folder when no destination is typed.
  RunResult r = run_here({"-xiy"}, options);
  EXPECT_EQ(r.out, preamble() + kTwoFilesOut + here_.string() + "\nA.TXT\nB.DAT\n" + archive_and_start);

  // The destination typed, found whatever the case of its letters as the
  // extraction found it, and through a link of the user's.
  fs::create_directories(here_ / "Target");
  fs::create_directory_symlink("Target", here_ / "via");
  for (const std::string& destination : {std::string("TARGET/"), std::string("via/")}) {
    r = run_here({"-xiy", destination}, options);
    const std::string d = destination.substr(0, destination.size() - 1) + "\\";
    EXPECT_EQ(r.out, preamble() + "Extracting A.TXT        to " + d + "A.TXT\nUnstoring     " + byte_count(6) +
                         "OK   \nExtracting B.DAT        to " + d + "B.DAT\nUnstoring     " + byte_count(5) +
                         "OK   \n" + count_line(2) + (here_ / "Target").string() + "\nA.TXT\nB.DAT\n" +
                         archive_and_start)
        << destination;
  }

  // The program started by a relative name: the path given, made full from
  // the folder it was started in. (The stubs find themselves through /proc.)
  if (GetParam() == ProgramKind::Host) {
    fs::remove_all(here_);
    fs::create_directories(here_);
    options.cwd = dir_.path();
    RunResult relative = run(program_command(ProgramKind::Host, "SETUP.RUN", {"-xiy", "here/"}), options);
    EXPECT_NE(relative.out.find("\n" + dir_.path().string() + "/SETUP.RUN\n" + dir_.path().string() + "\nkept\n"),
              std::string::npos)
        << relative.out;
  }
}

TEST_P(CommandAfterExtraction, NeverRunByAListingOrATest) {
  make_program(0, "echo ran");
  for (const char* command : {"-l", "-v", "-t"}) {
    RunResult r = run_here({command, "--", "x"});
    EXPECT_EQ(r.out.find("ran"), std::string::npos) << command;
    EXPECT_EQ(r.out.find("Run"), std::string::npos) << command;
    EXPECT_EQ(r.exit_code, 0) << command;
  }
}

TEST_P(CommandAfterExtraction, NotRunAfterAnErrorOrAStopAndOneLineSaysWhy) {
  make_program(0, "echo ran");
  const std::string kStopped = "Command not run: extraction stopped\n";

  // A damaged entry: the others come out, the count, the errors, and why.
  std::vector<FixtureEntry> damaged = two_files();
  Bytes archive_bytes;
  {
    pack::HeaderFields main = main_header();
    main.extended_headers = {command_record(0, "echo ran")};
    archive_bytes = build_archive(main, damaged);
    // The last data byte of B.DAT (before the end marker) changes: its CRC fails.
    archive_bytes[archive_bytes.size() - 5] ^= 0x20;
    write_program_file(program_, archive_bytes, GetParam());
  }
  RunResult r = run_here({"-xiy"});
  EXPECT_EQ(r.out, preamble() + stored_entry_lines("A.TXT", 6) + "Extracting B.DAT\nUnstoring     " + byte_count(5) +
                       "Data error!\n" + count_line(2) + errors_line(1) + "Command not run: errors found\n");
  EXPECT_EQ(r.exit_code, 1);

  // Quit at an overwrite question (A.TXT came out above, later than the entry's date).
  make_program(0, "echo ran");
  RunOptions options;
  options.stdin_text = "q\n";
  r = run_here({"-xi"}, options);
  EXPECT_EQ(r.out, preamble() + "A.TXT        is same or newer, Overwrite? " + kStopped);
  EXPECT_EQ(r.exit_code, 1);

  // A break while it waits there.
  {
    RunningProgram running(program_command(GetParam(), program_, {"-xi"}), [&] {
      RunOptions o;
      o.cwd = here_;
      return o;
    }());
    ASSERT_TRUE(running.wait_for_output("Overwrite? "));
    running.send_signal(SIGINT);
    r = running.finish(false);
  }
  EXPECT_EQ(r.out, preamble() + "A.TXT        is same or newer, Overwrite? \nBreak signaled!\n" + kStopped);
  EXPECT_EQ(r.exit_code, 1);

  // No to "Continue extraction?" is not such an end: nothing was to run yet.
  options.stdin_text = "n\n";
  r = run_here({}, options);
  EXPECT_EQ(r.out, preamble() + "Continue extraction? ");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_P(CommandAfterExtraction, ADamagedRecordNeverRunsAnything) {
  const Bytes good = command_record(0, "echo ran");
  Bytes unknown_flag = command_record(0x02, "echo ran");  // a later writer's flag
  Bytes attributes_here(kMaxRecordSize);  // an A record belongs on files and folders, not the main header
  attributes_here.resize(encode_attributes_record(attributes_here.data(), 0644, 0, 0));
  const std::string bad = "Bad extension record for FIXTURE.RUN\n";
  const struct {
    std::string name;
    std::vector<Bytes> records;
    bool flip;                // a byte of the command flipped after its CRC was written
    std::string after_count;  // after the error line
  } cases[] = {
      {"a command record that fails its CRC", {good}, true, ""},
      {"a command record with a flag this program does not know", {unknown_flag}, false, ""},
      {"a command record twice", {good, good}, false, ""},
      // The command stands, another record is damaged: an error all the same.
      {"a good command beside a malformed record", {good, attributes_here}, false, "Command not run: errors found\n"},
  };
  for (const auto& c : cases) {
    pack::HeaderFields main = main_header();
    main.extended_headers = c.records;
    Bytes archive_bytes = build_archive(main, two_files());
    if (c.flip) {
      const std::string text(archive_bytes.begin(), archive_bytes.end());
      size_t at = text.find("echo ran");
      ASSERT_NE(at, std::string::npos);
      archive_bytes[at] ^= 0x01;
    }
    write_program_file(program_, archive_bytes, GetParam());

    fs::remove_all(here_);
    fs::create_directories(here_);
    RunResult r = run_here({"-xiy"});
    EXPECT_EQ(r.out, preamble() + bad + kTwoFilesOut + errors_line(1) + c.after_count) << c.name;
    EXPECT_EQ(r.exit_code, 1) << c.name;

    r = run_here({"-t"});
    EXPECT_EQ(r.out.substr(0, preamble().size() + bad.size()), preamble() + bad) << c.name;
    EXPECT_EQ(r.exit_code, 1) << c.name;

    r = run_here({"-l"});  // a listing says nothing of it
    EXPECT_EQ(r.out.find("Bad extension record"), std::string::npos) << c.name;
    EXPECT_EQ(r.exit_code, 0) << c.name;
  }
}

// ---- The temporary folder ----------------------------------------------------

// The command's first line, its current folder, as the temporary folder.
const std::regex kTemporaryPath("(.*)/ruvedi-[0-9A-F]{16}");

TEST_P(CommandAfterExtraction, TemporaryFolderIsPrivateNewAndGoneAfterwards) {
  fs::create_directories(tmp_);
  // What the command leaves there goes too, but never what a link in it
  // points to; a folder it made read-only is emptied all the same.
  fs::create_directories(dir_ / "outside" / "inner");
  write_file(dir_ / "outside" / "inner" / "keep", "keep");
  make_program(kTemporary, "pwd -P; stat -c %a .; ls; mkdir -p deep/er && touch deep/er/f && chmod 555 deep/er deep;"
                           " ln -s " + (dir_ / "outside").string() + " link; ln -s " +
                               (dir_ / "outside" / "inner" / "keep").string() + " file_link; exit 7");
  RunResult r = run_here({"-xiy"}, with_tmpdir(tmp_));
  ASSERT_EQ(r.out.substr(0, preamble().size() + kTwoFilesOut.size()), preamble() + kTwoFilesOut);
  std::string rest = r.out.substr(preamble().size() + kTwoFilesOut.size());
  std::smatch folder;
  std::string first_line = rest.substr(0, rest.find('\n'));
  ASSERT_TRUE(std::regex_match(first_line, folder, kTemporaryPath)) << rest;
  EXPECT_EQ(folder[1].str(), tmp_.string());
  EXPECT_EQ(rest.substr(first_line.size()), "\n700\nA.TXT\nB.DAT\n");
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_TRUE(temporary_folders().empty());
  EXPECT_EQ(read_text(dir_ / "outside" / "inner" / "keep"), "keep");
  EXPECT_TRUE(fs::is_empty(here_));  // nothing came out into the current folder

  // The same as another user, for whom the read-only folder is one.
  fs::permissions(tmp_, fs::perms(01777));
  RunOptions options = with_tmpdir(tmp_);
  options.as_nobody = true;
  r = run_here({"-xiy"}, options);
  EXPECT_EQ(r.exit_code, 7) << r.out;
  EXPECT_TRUE(temporary_folders().empty());

  // Each run makes a new folder: another name every time, 0700 whatever the umask.
  make_program(kTemporary, "pwd -P; stat -c %a .");
  std::vector<std::string> seen;
  options = with_tmpdir(tmp_);
  options.umask = 0;
  for (int i = 0; i < 3; ++i) {
    r = run_here({"-xiy"}, options);
    std::string lines = r.out.substr(preamble().size() + kTwoFilesOut.size());
    EXPECT_EQ(lines.substr(lines.find('\n')), "\n700\n");
    seen.push_back(lines.substr(0, lines.find('\n')));
  }
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
  EXPECT_TRUE(temporary_folders().empty());
}

TEST_P(CommandAfterExtraction, ADestinationTypedWinsAndIsKept) {
  fs::create_directories(tmp_);
  make_program(kTemporary, "pwd -P");
  RunResult r = run_here({"-xiy", "kept/"}, with_tmpdir(tmp_));
  EXPECT_EQ(r.out.substr(r.out.rfind(count_line(2)) + count_line(2).size()), (here_ / "kept").string() + "\n");
  EXPECT_EQ(read_text(here_ / "kept" / "A.TXT"), "alpha\n");
  EXPECT_TRUE(temporary_folders().empty());
}

TEST_P(CommandAfterExtraction, TemporaryFolderGoneAfterABreakAndAfterCtrlCEndsTheCommand) {
  fs::create_directories(tmp_);
  make_program(kTemporary, "echo ran");
  const std::string kStopped = "Command not run: extraction stopped\n";
  // A break at the question.
  {
    RunningProgram running(program_command(GetParam(), program_, {"-xi"}), with_tmpdir(tmp_));
    ASSERT_TRUE(running.wait_for_output("Run echo ran? "));
    EXPECT_EQ(temporary_folders().size(), 1u);
    running.send_signal(SIGINT);
    RunResult r = running.finish(false);
    EXPECT_EQ(r.out, preamble() + kTwoFilesOut + "Run echo ran? \nBreak signaled!\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.signal, 0);
  }
  EXPECT_TRUE(temporary_folders().empty());

  // A Quit there, an error before it: gone too.
  {
    RunOptions options = with_tmpdir(tmp_);
    options.stdin_text = "q\n";
    RunResult r = run_here({"-xi"}, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(temporary_folders().empty());
  }

  // Ctrl-C while the command runs reaches the command and the program alike
  // (the terminal's foreground group): the program outlives it, reports its
  // end (130) and removes the folder.
  fs::path pid_file = dir_ / "pid";
  make_program(kTemporary, "echo $$ > " + pid_file.string() + "; exec sleep 60");
  {
    RunningProgram running(program_command(GetParam(), program_, {"-xiy"}), with_tmpdir(tmp_));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(fs::exists(pid_file) && fs::file_size(pid_file) > 0) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(pid_file));
    pid_t command = std::stoi(read_text(pid_file));
    running.send_signal(SIGINT);
    kill(command, SIGINT);
    RunResult r = running.finish();
    EXPECT_EQ(r.out, preamble() + kTwoFilesOut);
    EXPECT_EQ(r.exit_code, 128 + SIGINT);
    EXPECT_EQ(r.signal, 0);
  }
  EXPECT_TRUE(temporary_folders().empty());

  // Ctrl-C to the program alone: it waits for the command all the same, and
  // ends with its code.
  fs::remove(pid_file);
  fs::path go = dir_ / "go";
  make_program(kTemporary, "echo $$ > " + pid_file.string() + "; while [ ! -e " + go.string() +
                               " ]; do sleep 0.05; done; exit 5");
  {
    RunningProgram running(program_command(GetParam(), program_, {"-xiy"}), with_tmpdir(tmp_));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(fs::exists(pid_file) && fs::file_size(pid_file) > 0) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(pid_file));
    running.send_signal(SIGINT);
    running.send_signal(SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    write_file(go, "");
    RunResult r = running.finish();
    EXPECT_EQ(r.out, preamble() + kTwoFilesOut);
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.signal, 0);
  }
  EXPECT_TRUE(temporary_folders().empty());
}

TEST_P(CommandAfterExtraction, ATemporaryFolderThatCannotBeMadeStopsBeforeExtracting) {
  make_program(kTemporary, "echo ran");
  RunResult r = run_here({"-xiy"}, with_tmpdir(dir_ / "missing"));
  ASSERT_EQ(r.out.substr(0, preamble().size()), preamble());
  const std::regex expected("\nCan't make directory " + (dir_ / "missing").string() +
                            "/ruvedi-[0-9A-F]{16}\nCommand not run: extraction stopped\n");
  EXPECT_TRUE(std::regex_match(r.out.substr(preamble().size()), expected)) << r.out;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(fs::is_empty(here_));
}

// A noexec TMPDIR: a tmpfs mounted noexec, in a mount namespace of the test's
// own (as root); skipped where that is not allowed.
TEST_P(CommandAfterExtraction, ANoexecTmpdirIsNamedBeforeExtracting) {
  static bool mounted = [] {
    if (unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return true;
  }();
  if (!mounted) GTEST_SKIP() << "no mount namespace of our own here";
  fs::create_directories(tmp_);
  if (mount("tmpfs", tmp_.c_str(), "tmpfs", MS_NOEXEC, "mode=1777") != 0) GTEST_SKIP() << "no tmpfs mount here";
  struct Unmount {
    fs::path at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{tmp_};
  write_file(dir_ / "tool", "#!/bin/sh\necho tool ran\n");
  fs::permissions(dir_ / "tool", fs::perms(0755));
  make_program(kTemporary, "cp " + (dir_ / "tool").string() + " . && ./tool");
  RunResult r = run_here({"-xiy"}, with_tmpdir(tmp_));
  EXPECT_EQ(r.out.substr(0, preamble().size()), preamble());
  std::string rest = r.out.substr(preamble().size());
  EXPECT_EQ(rest.substr(0, rest.find('\n') + 1),
            tmp_.string() + " is mounted noexec: if the command fails there, set TMPDIR to another folder\n");
  EXPECT_EQ(rest.substr(rest.find('\n') + 1), kTwoFilesOut);  // it could not run the tool
  EXPECT_EQ(r.exit_code, 126);
  EXPECT_TRUE(temporary_folders().empty());
  // The same tool runs from a TMPDIR that allows it, with no such line.
  fs::create_directories(dir_ / "exec");
  r = run_here({"-xiy"}, with_tmpdir(dir_ / "exec"));
  EXPECT_EQ(r.out, preamble() + kTwoFilesOut + "tool ran\n");
}

TEST_P(CommandAfterExtraction, QuietQuietsTheCommandsOutputNotItsErrors) {
  make_program(0, "echo out; echo err >&2; exit 4");
  RunResult r = run_here({"-xiyq"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_EQ(r.exit_code, 4);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, CommandAfterExtraction, kBothPrograms, program_kind_name);

// ---- Through ruvedi-pack -----------------------------------------------------

// An installer as a user makes one: a kit with its script, packed with --run
// and --temp by ruvedi-pack for each machine, run by the stub ruvedi-pack
// put in front of it.
TEST(CommandAfterExtractionPacked, AnInstallerRunsItsScriptWithItsArguments) {
  TempDir dir;
  fs::create_directories(dir / "kit" / "lib");
  write_file(dir / "kit" / "install.sh",
             "printf 'install from %s with [%s]\\n' \"$(basename \"$RUVEDI_ARCHIVE\")\" \"$*\"\n"
             "cat lib/data\n");
  write_file(dir / "kit" / "lib" / "data", "data\n");
  fs::create_directories(dir / "tmp");
  for (const std::string& machine : {own_machine(), cross_machine()}) {
    fs::path program = dir / ("setup-" + machine + ".run");
    RunOptions pack_options;
    pack_options.cwd = dir.path();
    RunResult packed = run({pack_program().string(), "-q", "--target", machine, "--run", "sh install.sh \"$@\"",
                            "--temp", program.string(), "kit/."},
                           pack_options);
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    RunOptions options;
    options.cwd = dir.path();
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "TMPDIR=" + (dir / "tmp").string()};
    ProgramKind kind = machine == own_machine() ? ProgramKind::Stub : ProgramKind::CrossStub;
    RunResult r = run(program_command(kind, program, {"-y", "--", "--prefix=/opt/x", "two words"}), options);
    const std::string out = r.out;
    EXPECT_NE(out.find(" 3 file(s)\ninstall from " + program.filename().string() +
                       " with [--prefix=/opt/x two words]\ndata\n"),
              std::string::npos)
        << machine << ": " << out;
    EXPECT_EQ(r.exit_code, 0) << machine;
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << machine;
  }
}

}  // namespace
}  // namespace ruvedi::test
