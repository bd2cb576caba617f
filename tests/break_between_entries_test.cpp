// A break (SIGINT, SIGTERM) that arrives while the program works through its
// entries, with no question waiting: it is acted on at the next header, so the
// run stops between two entries with "\nBreak signaled!\n" and exit code 1.
//
// The listing of many entries is longer than a pipe holds; the test reads the
// beginning, lets the program block on the full pipe, sends the signal, and
// only then reads on. The program can therefore not have finished first.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace ruvedi::test {
namespace {

constexpr int kEntries = 4000;  // about 80 bytes of listing each: well over 64 KiB

TEST(BreakBetweenEntries, StopsTheListingAtTheNextHeader) {
  TempDir dir;
  std::vector<FixtureEntry> entries;
  for (int i = 0; i < kEntries; ++i)
    entries.push_back({file_header("F" + std::to_string(i) + ".TXT"), bytes_of("x"), false, {}});
  const fs::path program_file = dir / "many.run";
  write_file(program_file, program_file_with(build_archive(main_header(), entries)));

  for (int signal_number : {SIGINT, SIGTERM}) {
    RunningProgram program({host_program().string(), program_file.string(), "-l"});
    ASSERT_TRUE(program.wait_for_output("F0.TXT")) << program.output_so_far();
    program.send_signal(signal_number);
    RunResult r = program.finish();
    EXPECT_EQ(r.exit_code, 1) << signal_number;
    ASSERT_TRUE(r.out.ends_with("\nBreak signaled!\n")) << signal_number;
    // Stopped between entries: the text before the message ends a whole line,
    // and neither the last entry nor the totals were reached.
    const std::string before = r.out.substr(0, r.out.size() - 17);
    EXPECT_TRUE(before.ends_with(" B 0 \n")) << before.substr(before.size() - 100);
    EXPECT_EQ(r.out.find("F" + std::to_string(kEntries - 1) + ".TXT"), std::string::npos);
    EXPECT_EQ(r.out.find("------------ ---------- ---------- -----\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace ruvedi::test
