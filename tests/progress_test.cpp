// The packer's progress bar: the rate over a moving window, the time left,
// the drawn line at any terminal width, and a real run with standard error on
// a terminal (the bar is drawn there, and cleared before the summary).
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "pack/output/progress.h"
#include "pack/output/transfer_rate.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

using pack::TransferRate;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(TransferRate, NoneUntilASecondHasPassedThenTheWindowsRate) {
  TransferRate rate;  // a 5-second window, 1 second at least
  TransferRate::Clock::time_point t0{};
  rate.add(t0, 0);
  EXPECT_FALSE(rate.bytes_per_second());
  rate.add(t0 + milliseconds(900), 9'000'000);
  EXPECT_FALSE(rate.bytes_per_second()) << "0.9 s is too little to tell";
  rate.add(t0 + seconds(2), 20'000'000);
  ASSERT_TRUE(rate.bytes_per_second());
  EXPECT_DOUBLE_EQ(*rate.bytes_per_second(), 10e6);
}

// The rate follows a change of speed once the window has passed, instead of
// averaging over the whole run.
TEST(TransferRate, FollowsAChangeOfSpeed) {
  TransferRate rate;
  TransferRate::Clock::time_point t0{};
  uint64_t done = 0;
  for (int tenth = 0; tenth <= 300; ++tenth) {  // 30 s at 10 MB/s
    rate.add(t0 + milliseconds(100 * tenth), done);
    done += 1'000'000;
  }
  EXPECT_NEAR(*rate.bytes_per_second(), 10e6, 1.0);
  for (int tenth = 301; tenth <= 360; ++tenth) {  // then 6 s of 1 MB/s
    done += 100'000 - 1'000'000 * (tenth == 301);
    rate.add(t0 + milliseconds(100 * tenth), done);
  }
  EXPECT_NEAR(*rate.bytes_per_second(), 1e6, 1.0);
  // A stall shows as zero, and the time left as unknown.
  rate.add(t0 + seconds(50), done);
  rate.add(t0 + seconds(56), done);
  EXPECT_EQ(*rate.bytes_per_second(), 0.0);
  EXPECT_EQ(pack::time_left_text(1000, rate.bytes_per_second()), "--:--");
}

TEST(TransferRate, TimeLeftText) {
  struct Case {
    uint64_t remaining;
    std::optional<double> rate;
    const char* text;
  };
  const Case cases[] = {
      {0, 1e6, "0:00"},           {1, 1e6, "0:01"},  // rounded up
      {59'000'000, 1e6, "0:59"},  {60'000'000, 1e6, "1:00"},
      {3'599'000'000, 1e6, "59:59"}, {3'600'000'000, 1e6, "1:00:00"},
      {356'400'000'000, 1e6, "99:00:00"}, {356'400'000'001, 1e6, "--:--"},
      {5, std::nullopt, "--:--"}, {5, 0.0, "--:--"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pack::time_left_text(c.remaining, c.rate), c.text) << c.remaining;
}

TEST(ProgressLine, FitsTheTerminalAndShowsTheNameSafely) {
  struct Case {
    uint64_t done, total;
    std::optional<double> rate;
    std::string name;
    size_t columns;
    std::string line;
  };
  const Case cases[] = {
      {0, 1000, std::nullopt, "docs", 80,
       "[....................]   0%      - MB/s     --:-- left  docs"},
      {450, 1000, 12.34e6, "docs/usage.md", 80,
       "[#########...........]  45%   12.3 MB/s      0:01 left  docs/usage.md"},
      {300'000'000, 300'000'000, 250e6, "", 80,
       "[####################] 100%  250.0 MB/s      0:00 left  "},
      // More done than the total (a file grew while it was packed); no total at all.
      {1200, 1000, 1e3, "x", 80, "[####################] 100%    0.0 MB/s      0:00 left  x"},
      {0, 0, std::nullopt, "x", 80, "[####################] 100%      - MB/s      0:00 left  x"},
      // A long name loses its beginning; control characters show as '?'.
      {0, 10, std::nullopt, "folder/sub/a-rather-long-file-name.txt", 72,
       "[....................]   0%      - MB/s     --:-- left  ...ile-name.txt"},  // 71 wide
      {0, 10, std::nullopt, "bad\r\033[2Jname", 80,
       "[....................]   0%      - MB/s     --:-- left  bad??[2Jname"},
      // Characters, not bytes, count: an 'é' is two bytes and one column.
      {0, 10, std::nullopt, "d/\xC3\xA9t\xC3\xA9-r\xC3\xA9sum\xC3\xA9.txt", 66,
       "[....................]   0%      - MB/s     --:-- left  ...m\xC3\xA9.txt"},
      // Too narrow for the numbers: cut, never wrapped (40 columns at least).
      {0, 10, std::nullopt, "name", 10, "[....................]   0%      - MB/s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pack::progress_line(c.done, c.total, c.rate, c.name, c.columns), c.line) << c.name;
}

// ruvedi-pack with standard error on a terminal of 60 columns: every drawn
// line fits, the first one comes at once, and the bar is gone at the end.
TEST(ProgressLine, ARunOnATerminalDrawsAndClearsTheBar) {
  TempDir dir;
  fs::create_directories(dir / "in");
  write_file(dir / "in/a.txt", std::string(5000, 'a'));

  int master = -1;
  int slave = -1;
  struct winsize size {};
  size.ws_col = 60;
  size.ws_row = 24;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  int out_pipe[2];
  ASSERT_EQ(pipe(out_pipe), 0);
  std::string out_path = (dir / "out.run").string();
  std::string in_path = (dir / "in").string();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(slave, STDERR_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    close(master);
    execl(pack_program().c_str(), "ruvedi-pack", "-m0", out_path.c_str(), in_path.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  close(out_pipe[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::string err;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<size_t>(n));
  std::string out;
  for (ssize_t n; (n = read(out_pipe[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(master);
  close(out_pipe[0]);

  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  EXPECT_TRUE(out.starts_with("2 entries, 5000 bytes -> 5000 bytes (100.0%); ")) << out;
  std::string first = "\r" + pack::progress_line(0, 5000, std::nullopt, in_path.substr(in_path.rfind('/') + 1), 60) + "\033[K";
  EXPECT_TRUE(err.starts_with(first)) << err;
  EXPECT_TRUE(err.ends_with("\r\033[K")) << err;
  for (size_t at = 0; (at = err.find('\r', at)) != std::string::npos; ++at) {
    size_t end = err.find("\033[K", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(end - at - 1, 60u) << err.substr(at, end - at);
  }
}

}  // namespace
}  // namespace ruvedi::test
