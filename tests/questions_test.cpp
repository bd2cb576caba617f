// The Yes/No/Quit question, end to end: "Continue extraction? " is asked when
// no command letter and no y are given, and answered from standard input
// (a pipe, /dev/null, a terminal with line editing, a terminal in raw mode).
// The archive has no entries, so Yes shows as the count line and exit code 0.
// Also the break signals while the program waits for an answer, and those
// that were ignored when the program started. Every case runs against both
// programs: ruvedi-host and the stub itself.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>

#include <string>
#include <vector>

#include "support/both_programs.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

constexpr char kQuestion[] = "Continue extraction? ";
constexpr char kAgain[] = "Yes, No, or Quit? ";
constexpr char kYes[] = "     0 file(s)\n";
constexpr char kRawMode[] = "\nCan't accept input in RAW mode.  Try /y switch.\n";
constexpr char kBreak[] = "\nBreak signaled!\n";

enum class Answer { Yes, No, Quit };

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class Questions : public ::testing::TestWithParam<ProgramKind> {
 protected:
  Questions() {
    program_ = dir_ / "SETUP.EXE";
    write_program_file(program_, build_archive(main_header("Read me first.\n"), {}), GetParam());
  }
  std::string asked() const { return run_preamble(GetParam(), program_, "Read me first.\n") + kQuestion; }
  bool under_wine() const { return GetParam() == ProgramKind::WindowsStub; }
  RunResult answer(const std::string& input, const std::vector<std::string>& args = {}) {
    RunOptions options;
    options.stdin_text = input;
    RunResult r = run_program(GetParam(), program_, args, options);
    EXPECT_EQ(r.err, "");  // the program writes nothing to standard error
    return r;
  }

  TempDir dir_;
  fs::path program_;
};

TEST_P(Questions, Answers) {
  const struct {
    std::string input;
    int asked_again;  // how many times "Yes, No, or Quit? " follows
    Answer result;
  } cases[] = {
      {"y\n", 0, Answer::Yes},
      {"ye\n", 0, Answer::Yes},
      {"yes\n", 0, Answer::Yes},
      {"YES\n", 0, Answer::Yes},
      {"yEs\n", 0, Answer::Yes},
      {" y\n", 0, Answer::Yes},
      {"      yes\n", 0, Answer::Yes},
      {"y", 0, Answer::Yes},  // the last line need not end
      {"y\r\n", 0, Answer::Yes},
      {"n\n", 0, Answer::No},
      {"no\n", 0, Answer::No},
      {"NO\n", 0, Answer::No},
      {"  N\n", 0, Answer::No},
      {"q\n", 0, Answer::Quit},
      {"qu\n", 0, Answer::Quit},
      {"qui\n", 0, Answer::Quit},
      {"quit\n", 0, Answer::Quit},
      {"QUIT\n", 0, Answer::Quit},
      // Anything else asks again, line by line.
      {"yess\ny\n", 1, Answer::Yes},
      {"y \ny\n", 1, Answer::Yes},
      {"\ny\n", 1, Answer::Yes},
      {"    \ny\n", 1, Answer::Yes},
      {"\ty\ny\n", 1, Answer::Yes},
      {"ja\ny\n", 1, Answer::Yes},
      {"oui\nn\n", 1, Answer::No},
      {"non\nnope\nquitt\nyes please\nq\n", 4, Answer::Quit},
      {"-y\n/y\nY\n", 2, Answer::Yes},
      // Only 39 characters of a line count; the rest is read and dropped.
      {std::string(38, ' ') + "y\n", 0, Answer::Yes},
      {std::string(39, ' ') + "y\nn\n", 1, Answer::No},
      {std::string(36, ' ') + "yess\n", 0, Answer::Yes},
      {"y" + std::string(200, 'x') + "\nn\n", 1, Answer::No},
      // The end of input answers Quit, also after answers that asked again.
      {"", 0, Answer::Quit},
      {"yess", 1, Answer::Quit},
      {"\n\n", 2, Answer::Quit},
  };
  for (const auto& c : cases) {
    RunResult r = answer(c.input);
    std::string expected = asked() + repeat(kAgain, c.asked_again) + (c.result == Answer::Yes ? kYes : "");
    EXPECT_EQ(r.out, expected) << '"' << c.input << '"';
    EXPECT_EQ(r.exit_code, c.result == Answer::Yes ? 0 : 1) << '"' << c.input << '"';
  }
}

TEST_P(Questions, NotAskedWithACommandOrY) {
  const std::string no_question = run_preamble(GetParam(), program_, "Read me first.\n") + kYes;
  for (const char* args : {"-y", "-Y", "-e", "-x", "-t", "-l", "-v", "-ey"}) {
    RunResult r = answer("n\n", {args});
    EXPECT_EQ(r.out, no_question) << args;
    EXPECT_EQ(r.exit_code, 0) << args;
  }
  // Other switches do not count as a command.
  RunResult r = answer("n\n", {"-acfinpsuz"});
  EXPECT_EQ(r.out, asked());
  EXPECT_EQ(r.exit_code, 1);
}

TEST_P(Questions, StandardInputFromTheNullDevice) {
  RunOptions options;
  options.stdin_from_null = true;
  RunResult r = run_program(GetParam(), program_, {}, options);
  EXPECT_EQ(r.out, asked());
  EXPECT_EQ(r.exit_code, 1);
}

TEST_P(Questions, TerminalWithLineEditing) {
  if (under_wine()) GTEST_SKIP() << "wine reads a terminal through a console of its own, whose modes it keeps itself";
  const struct {
    std::string typed;
    int asked_again;
    Answer result;
  } cases[] = {
      {"y\n", 0, Answer::Yes},
      {"what\nyes\n", 1, Answer::Yes},
      {"n\n", 0, Answer::No},
      {"", 0, Answer::Quit},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.stdin_terminal = true;
    options.stdin_text = c.typed;
    RunResult r = run_program(GetParam(), program_, {}, options);
    std::string expected = asked() + repeat(kAgain, c.asked_again) + (c.result == Answer::Yes ? kYes : "");
    EXPECT_EQ(r.out, expected) << c.typed;
    EXPECT_EQ(r.exit_code, c.result == Answer::Yes ? 0 : 1) << c.typed;
  }
}

TEST_P(Questions, RawTerminalIsRefused) {
  if (under_wine()) GTEST_SKIP() << "wine reads a terminal through a console of its own, whose modes it keeps itself";
  RunOptions options;
  options.stdin_raw_terminal = true;
  options.stdin_text = "y\n";
  RunResult r = run_program(GetParam(), program_, {}, options);
  EXPECT_EQ(r.out, asked() + kRawMode);
  EXPECT_EQ(r.exit_code, 1);

  // Without a question the terminal's mode does not matter.
  for (const char* args : {"-y", "-l"}) {
    r = run_program(GetParam(), program_, {args}, options);
    EXPECT_EQ(r.out, run_preamble(program_, "Read me first.\n") + kYes) << args;
    EXPECT_EQ(r.exit_code, 0) << args;
  }
}

TEST_P(Questions, BreakWhileWaitingForAnAnswer) {
  const struct {
    int signal_number;
    std::string typed_first;  // answered before the signal comes
    int asked_again;
  } cases[] = {
      {SIGINT, "", 0},
      {SIGTERM, "", 0},
      {SIGHUP, "", 0},
      {SIGQUIT, "", 0},
      {SIGINT, "maybe\n", 1},
  };
  for (const auto& c : cases) {
    // Windows has Ctrl-C (wine's for SIGINT), not the other signals.
    if (under_wine() && c.signal_number != SIGINT) continue;
    RunOptions options;
    options.timeout_seconds = 20;
    RunningProgram program(program_command(GetParam(), program_), options);
    program.send_input(c.typed_first);
    std::string waiting = asked() + repeat(kAgain, c.asked_again);
    ASSERT_TRUE(program.wait_for_output(waiting)) << program.output_so_far();
    program.send_signal(c.signal_number);
    // Standard input stays open: the signal alone must end the wait.
    RunResult r = program.finish(false);
    EXPECT_EQ(r.out, waiting + kBreak) << c.signal_number;
    EXPECT_EQ(r.exit_code, 1) << c.signal_number;
  }
}

TEST_P(Questions, BreakSignalsIgnoredAtTheStartStayIgnored) {
  if (under_wine()) GTEST_SKIP() << "POSIX signals: Windows has none to ignore";
  // As under nohup or after a shell's trap '' HUP: the signal comes while the
  // program waits and changes nothing; the answer then comes as usual. A break
  // signal that was not ignored still breaks.
  const struct {
    std::vector<int> ignored;
    int signal_number;
    bool breaks;
  } cases[] = {
      {{SIGINT}, SIGINT, false},
      {{SIGTERM}, SIGTERM, false},
      {{SIGHUP}, SIGHUP, false},
      {{SIGQUIT}, SIGQUIT, false},
      {{SIGPIPE}, SIGPIPE, false},
      {{SIGHUP}, SIGINT, true},
      {{SIGINT, SIGQUIT}, SIGHUP, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    RunOptions options;
    options.timeout_seconds = 20;
    options.ignored_signals = c.ignored;
    RunningProgram program(program_command(GetParam(), program_), options);
    ASSERT_TRUE(program.wait_for_output(asked())) << program.output_so_far();
    program.send_signal(c.signal_number);
    if (c.breaks) {
      RunResult r = program.finish(false);
      EXPECT_EQ(r.out, asked() + kBreak);
      EXPECT_EQ(r.exit_code, 1);
      continue;
    }
    program.send_input("y\n");
    RunResult r = program.finish();
    EXPECT_EQ(r.out, asked() + kYes);
    EXPECT_EQ(r.exit_code, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, Questions, kEveryProgram, program_kind_name);

}  // namespace
}  // namespace ruvedi::test
