// A break (SIGINT, SIGTERM, SIGQUIT) that arrives while the program works
// through its entries, with no question waiting: it is acted on at the next
// header, so the run stops between two entries with "\nBreak signaled!\n" and
// exit code 1. A standard output closed by its reader ends the run the same way.
// Both programs, ruvedi-host and the stub itself, are run.
//
// The listing of many entries is longer than a pipe holds; the test reads the
// beginning, lets the program block on the full pipe, sends the signal, and
// only then reads on. The program can therefore not have finished first.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/both_programs.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

// About 80 bytes of listing each: well over 64 KiB. Under wine a break
// reaches the program through a thread that wine starts for it, which a busy
// machine may run late: ten times as many entries leave it the time.
int entry_count(ProgramKind program) { return program == ProgramKind::WindowsStub ? 40000 : 4000; }

class BreakBetweenEntries : public ::testing::TestWithParam<ProgramKind> {
 protected:
  BreakBetweenEntries() {
    std::vector<FixtureEntry> entries;
    for (int i = 0; i < entry_count(GetParam()); ++i)
      entries.push_back({file_header("F" + std::to_string(i) + ".TXT"), bytes_of("x"), false, {}});
    write_program_file(program_file_, build_archive(main_header(), entries), GetParam());
  }

  TempDir dir_;
  const fs::path program_file_ = dir_ / "many.run";
};

TEST_P(BreakBetweenEntries, StopsTheListingAtTheNextHeader) {
  for (int signal_number : {SIGINT, SIGTERM, SIGQUIT}) {
    // Windows has Ctrl-C (wine's for SIGINT), not the other signals.
    if (GetParam() == ProgramKind::WindowsStub && signal_number != SIGINT) continue;
    RunningProgram program(program_command(GetParam(), program_file_, {"-l"}));
    ASSERT_TRUE(program.wait_for_output("F0.TXT")) << program.output_so_far();
    program.send_signal(signal_number);
    RunResult r = program.finish();
    EXPECT_EQ(r.exit_code, 1) << signal_number;
    ASSERT_TRUE(r.out.ends_with("\nBreak signaled!\n")) << signal_number;
    // Stopped between entries: the text before the message ends a whole line,
    // and neither the last entry nor the totals were reached.
    const std::string before = r.out.substr(0, r.out.size() - 17);
    EXPECT_TRUE(before.ends_with(" B 0 \n")) << before.substr(before.size() - 100);
    EXPECT_EQ(r.out.find("F" + std::to_string(entry_count(GetParam()) - 1) + ".TXT"), std::string::npos);
    EXPECT_EQ(r.out.find("------------ ---------- ---------- -----\n"), std::string::npos);
  }
}

TEST_P(BreakBetweenEntries, AClosedStandardOutputEndsTheRun) {
  // "-l | head": the reader goes; the program's next write fails and raises
  // SIGPIPE, which ends the run as a break does rather than killing it.
  RunningProgram program(program_command(GetParam(), program_file_, {"-l"}));
  ASSERT_TRUE(program.wait_for_output("F0.TXT")) << program.output_so_far();
  program.close_output();
  RunResult r = program.finish();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, BreakBetweenEntries, kEveryProgram, program_kind_name);

}  // namespace
}  // namespace ruvedi::test
