// The test support's way of running programs, which every end-to-end test
// stands on: exit codes and signals, large outputs on both streams at once
// (no deadlock), standard input from text, /dev/null and terminals, the user
// nobody, the file size limit, signals ignored from the start, a standard
// output closed by the test, and the deadline. Uses /bin/sh as the program.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "support/test_support.h"

namespace ruvedi::test {
namespace {

RunResult shell(const std::string& script, const RunOptions& options = {}) {
  return run({"/bin/sh", "-c", script}, options);
}

TEST(Run, ExitCodesAndSignals) {
  EXPECT_EQ(shell("exit 0").exit_code, 0);
  EXPECT_EQ(shell("exit 3").exit_code, 3);
  EXPECT_EQ(shell("kill -TERM $$").exit_code, 128 + SIGTERM);
  RunResult missing = run({"/nonexistent/program"});
  EXPECT_EQ(missing.exit_code, 127);
  EXPECT_NE(missing.err, "");
}

TEST(Run, BothOutputsInFullWhileInputIsFed) {
  // More than any pipe buffer on every stream at once.
  RunOptions options;
  options.stdin_text = std::string(1 << 20, 'i');
  RunResult r = shell("head -c 1000000 /dev/zero | tr '\\0' o; head -c 1000000 /dev/zero | tr '\\0' e >&2; "
                      "wc -c",
                      options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.size(), 1000000u + 8);
  EXPECT_EQ(r.out.substr(1000000), "1048576\n");
  EXPECT_EQ(r.err, std::string(1000000, 'e'));
}

TEST(Run, InputThatIsNotRead) {
  RunOptions options;
  options.stdin_text = std::string(1 << 20, 'x');
  RunResult r = shell("echo done", options);
  EXPECT_EQ(r.out, "done\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(Run, StandardInputKinds) {
  const std::string script = "if [ -t 0 ]; then stty -a | grep -q -- '-icanon' && echo raw || echo cooked; "
                             "else echo plain; fi; cat";
  RunOptions text;
  text.stdin_text = "abc\n";
  EXPECT_EQ(shell(script, text).out, "plain\nabc\n");

  RunOptions null;
  null.stdin_from_null = true;
  EXPECT_EQ(shell(script, null).out, "plain\n");

  RunOptions cooked;
  cooked.stdin_terminal = true;
  cooked.stdin_text = "typed\n";
  EXPECT_EQ(shell(script, cooked).out, "cooked\ntyped\n");

  RunOptions raw;
  raw.stdin_raw_terminal = true;
  raw.timeout_seconds = 5;
  EXPECT_EQ(shell("stty -a | grep -q -- '-icanon' && echo raw", raw).out, "raw\n");
}

TEST(Run, WorkingFolderUserAndFileSizeLimit) {
  TempDir dir;
  RunOptions in_dir;
  in_dir.cwd = dir.path();
  EXPECT_EQ(shell("pwd", in_dir).out, dir.path().string() + "\n");

  RunOptions nobody;
  nobody.as_nobody = true;
  EXPECT_EQ(shell("id -u; id -g; id -G", nobody).out, "65534\n65534\n65534\n");
  // The temporary folder can be read by nobody, not written.
  nobody.cwd = dir.path();
  RunResult r = shell("ls . >/dev/null && echo read; touch x 2>/dev/null || echo refused", nobody);
  EXPECT_EQ(r.out, "read\nrefused\n");

  // SIGXFSZ keeps its default action, as in a user's shell: the writer ends.
  RunOptions limited;
  limited.cwd = dir.path();
  limited.file_size_limit = 1000;
  r = shell("head -c 5000 /dev/zero > big; echo $?", limited);
  EXPECT_EQ(r.out, std::to_string(128 + SIGXFSZ) + "\n");
  EXPECT_EQ(fs::file_size(dir / "big"), 1000u);
  // Unless the program is started with it ignored: then the write fails.
  limited.ignored_signals = {SIGXFSZ};
  r = shell("head -c 5000 /dev/zero > big || echo write failed", limited);
  EXPECT_EQ(r.out, "write failed\n");
}

TEST(Run, SignalsIgnoredFromTheStart) {
  const std::string script = "kill -HUP $$; kill -INT $$; echo survived";
  EXPECT_EQ(shell(script).exit_code, 128 + SIGHUP);
  RunOptions nohup;
  nohup.ignored_signals = {SIGHUP};
  EXPECT_EQ(shell(script, nohup).exit_code, 128 + SIGINT);
  nohup.ignored_signals = {SIGHUP, SIGINT};
  RunResult r = shell(script, nohup);
  EXPECT_EQ(r.out, "survived\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(Run, DeadlineKillsAProgramThatHangs) {
  RunOptions options;
  options.timeout_seconds = 1;
  RunResult r = shell("echo started; exec sleep 30", options);
  EXPECT_EQ(r.out, "started\n");
  EXPECT_EQ(r.exit_code, 128 + SIGKILL);
}

TEST(RunningProgram, WaitSignalAndFinish) {
  RunningProgram program({"/bin/sh", "-c", "trap 'echo got it; exit 5' USR1; echo ready; read line; echo \"$line\""});
  ASSERT_TRUE(program.wait_for_output("ready\n"));
  program.send_input("hello\n");
  ASSERT_TRUE(program.wait_for_output("hello\n"));
  RunResult r = program.finish();
  EXPECT_EQ(r.out, "ready\nhello\n");
  EXPECT_EQ(r.exit_code, 0);

  RunningProgram waiting({"/bin/sh", "-c", "trap 'echo got it; exit 5' USR1; echo ready; "
                                           "while :; do sleep 0.05; done"});
  ASSERT_TRUE(waiting.wait_for_output("ready\n"));
  waiting.send_signal(SIGUSR1);
  r = waiting.finish(false);
  EXPECT_EQ(r.out, "ready\ngot it\n");
  EXPECT_EQ(r.exit_code, 5);

  // A writer whose reader has gone gets SIGPIPE.
  RunningProgram writer({"/bin/sh", "-c", "echo ready; while :; do echo more; done"});
  ASSERT_TRUE(writer.wait_for_output("ready\n"));
  writer.close_output();
  EXPECT_EQ(writer.finish().exit_code, 128 + SIGPIPE);
}

}  // namespace
}  // namespace ruvedi::test
