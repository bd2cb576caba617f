// The Linux stub and the Windows stub side by side: one program file per
// system, made from the same archive, each run in a working folder of its
// own, and the Linux stub's transcript as the Windows stub prints it. Where
// the two systems agree, the Windows stub's output must equal that.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/extract_fixture.h"

namespace ruvedi::test {

inline constexpr ProgramKind kWindows = ProgramKind::WindowsStub;
inline constexpr ProgramKind kLinux = ProgramKind::Stub;

// The Linux stub's transcript with its own path shown the way wine names the
// Windows stub's.
inline std::string as_under_wine(std::string out, const fs::path& linux_program, const fs::path& windows_program) {
  const std::string from = "Processing archive: " + dos_spelling(linux_program) + "\n";
  const std::string to = "Processing archive: " + wine_spelling(windows_program) + "\n";
  size_t at = out.find(from);
  if (at != std::string::npos) out.replace(at, from.size(), to);
  return out;
}

class LinuxAndWindowsStubs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (ProgramKind kind : {kLinux, kWindows}) fs::create_directories(work(kind));
  }
  void write_program_files(const std::vector<uint8_t>& archive) {
    write_program_file(program(kLinux), archive, kLinux);
    write_program_file(program(kWindows), archive, kWindows);
  }
  fs::path program(ProgramKind kind) const { return tmp_ / (kind == kWindows ? "win" : "linux") / "SETUP.EXE"; }
  fs::path work(ProgramKind kind) const { return tmp_ / (kind == kWindows ? "win" : "linux") / "work"; }
  void reset_work() {
    for (ProgramKind kind : {kLinux, kWindows}) {
      fs::remove_all(work(kind));
      fs::create_directories(work(kind));
    }
  }
  RunResult run_in_work(ProgramKind kind, const std::vector<std::string>& args, const std::string& answers = {}) {
    RunOptions options;
    options.cwd = work(kind);
    options.stdin_text = answers;
    RunResult r = run_program(kind, program(kind), args, options);
    EXPECT_EQ(r.err, "") << kind_name(kind);
    return r;
  }
  // Runs both stubs alike and expects the same transcript and exit code.
  RunResult run_both(const std::vector<std::string>& args, const std::string& answers = {}) {
    RunResult linux_run = run_in_work(kLinux, args, answers);
    RunResult windows_run = run_in_work(kWindows, args, answers);
    EXPECT_EQ(windows_run.out, as_under_wine(linux_run.out, program(kLinux), program(kWindows)));
    EXPECT_EQ(windows_run.exit_code, linux_run.exit_code);
    return windows_run;
  }
  std::string prelude(const std::string& comment = {}) const {
    return run_preamble(kWindows, program(kWindows), comment);
  }

  TempDir tmp_;
};

}  // namespace ruvedi::test
