// The installer records and the command after extraction in the stub for
// Windows, end to end under wine. What differs from the Linux stub is a case
// here, each compared with what the Linux stub prints for the same archive:
//   - exact times keep 100 ns steps (FILETIME), and compare in them (wine
//     keeps no time before 1901-12-13 on a Linux file: such times, and those
//     before 1601 that the stub gives as 1601-01-01 00:00:00.0000001, are
//     not checked here);
//   - folder dates are given after their contents, as on Linux; the
//     permission bits are not kept;
//   - a link entry comes out as a file holding its target;
//   - a file in parts (4 GiB and more) is joined as on Linux;
//   - the command runs under cmd.exe with the arguments after its text, and
//     an argument that cmd.exe would act on is refused before anything runs;
//   - --temp makes its folder in the user's temporary folder, and removes it
//     without following a link left inside (under wine, which cannot remove
//     a link without following it, the link and the folder stay).
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "archive/extension_records.h"
#include "archive/format.h"
#include "support/extract_fixture.h"
#include "support/linux_and_windows.h"
#include "support/record_bytes.h"

namespace ruvedi::test {
namespace {

using Bytes = std::vector<uint8_t>;


struct ExactTime {
  int64_t seconds;
  int64_t nanoseconds;
  bool operator==(const ExactTime&) const = default;
};
ExactTime modification_of(const fs::path& path) {
  struct stat status = status_of(path);
  return {status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}
std::ostream& operator<<(std::ostream& out, const ExactTime& time) {
  return out << time.seconds << "s+" << time.nanoseconds << "ns";
}

// A host path for a path that wine names on its drive C: (the prefix's drive_c).
fs::path host_path_of_drive_c(std::string windows_path) {
  EXPECT_EQ(windows_path.rfind("C:\\", 0), 0u) << windows_path;
  std::replace(windows_path.begin(), windows_path.end(), '\\', '/');
  return fs::path(RUVEDI_WINE_PREFIX) / "drive_c" / windows_path.substr(3);
}

class WindowsStubRecords : public LinuxAndWindowsStubs {
 protected:
  void write_programs(const std::vector<FixtureEntry>& entries, std::vector<Bytes> main_records = {}) {
    pack::HeaderFields main = main_header();
    main.extended_headers = std::move(main_records);
    write_program_files(build_archive(main, entries));
  }
};

// ---- Exact times and folder dates ----------------------------------------------------

TEST_F(WindowsStubRecords, ExactTimesAndFolderDatesInHundredNanosecondSteps) {
  const struct {
    std::string name;
    int64_t seconds;
    uint32_t nanoseconds;
    ExactTime kept;
  } files[] = {
      {"DIR\\F.TXT", 1234567890, 987654321, {1234567890, 987654300}},  // the last two digits go
      {"DIR\\SUB\\G.TXT", 1700000000, 99, {1700000000, 0}},
      {"Y2200.TXT", 7258118400, 250000000, {7258118400, 250000000}},  // beyond 2038 and the DOS years
      {"Y1950.TXT", -631152000, 100, {-631152000, 100}},              // before 1970 and the DOS years
  };
  std::vector<FixtureEntry> entries = {
      folder_entry("DIR", {attributes_record(0700, 1000000000, 123456789)}),
      folder_entry("DIR\\SUB", {attributes_record(0755, 1100000000, 1)}),
  };
  for (const auto& f : files)
    entries.push_back(with_records(stored(f.name, "data"), {attributes_record(0644, f.seconds, f.nanoseconds)}));
  write_programs(entries);
  run_both({"-xiy"});
  const fs::path out = work(kWindows);
  for (const auto& f : files) {
    std::string host_name = f.name;
    std::replace(host_name.begin(), host_name.end(), '\\', '/');
    EXPECT_EQ(modification_of(out / host_name), f.kept) << f.name;
  }
  // The folders' dates after their contents were made in them.
  EXPECT_EQ(modification_of(out / "DIR"), (ExactTime{1000000000, 123456700}));
  EXPECT_EQ(modification_of(out / "DIR" / "SUB"), (ExactTime{1100000000, 0}));

  // Extracted again with u: each file is the same age as its entry in the
  // steps Windows keeps (987654321 ns is not newer than 987654300 ns), as
  // on Linux, where the file keeps every digit.
  RunResult again = run_both({"-xiyu"});
  for (const auto& f : files) EXPECT_NE(again.out.find(padded(f.name) + " is same or newer"), std::string::npos) << again.out;
}

// ---- Files in parts ------------------------------------------------------------------

// A part of a file in parts, as ruvedi-pack writes them for files of 4 GiB and
// more, but of any size.
FixtureEntry part_entry(const std::string& name, std::string_view data, uint64_t offset, uint64_t whole) {
  const Bytes part = encoded([&](uint8_t* out) { return encode_part_record(out, offset, whole); });
  return with_records(stored(name, data), {attributes_record(0640, 1700000000, 5), part});
}

TEST_F(WindowsStubRecords, PartsAreJoinedIntoOneFile) {
  write_programs({part_entry("BIG", "0123", 0, 12), part_entry("BIG.part2", "4567", 4, 12),
                  part_entry("BIG.part3", "89ab", 8, 12), stored("LAST", "z")});
  RunResult r = run_both({"-xiy"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_text(work(kWindows) / "BIG"), "0123456789ab");
  EXPECT_EQ(modification_of(work(kWindows) / "BIG"), (ExactTime{1700000000, 0}));
  EXPECT_FALSE(fs::exists(work(kWindows) / "BIG.part2"));
  run_both({"-ti"});
}

// ---- Links -------------------------------------------------------------------------

TEST_F(WindowsStubRecords, ALinkEntryComesOutAsAFileHoldingItsTarget) {
  const Bytes link = encoded(encode_link_record);
  write_programs({with_records(stored("LINK", "DIR/TARGET.TXT"), {attributes_record(0777, 1600000000, 0), link}),
                  stored("PLAIN.TXT", "plain")});
  RunResult r = run_in_work(kWindows, {"-xiy"});
  EXPECT_EQ(r.out, prelude() + stored_entry_lines("LINK", 14) + stored_entry_lines("PLAIN.TXT", 5) + count_line(2));
  EXPECT_EQ(r.exit_code, 0);
  const fs::path made = work(kWindows) / "LINK";
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made)));
  EXPECT_EQ(read_text(made), "DIR/TARGET.TXT");
  EXPECT_EQ(modification_of(made), (ExactTime{1600000000, 0}));
}

// ---- The command after extraction ----------------------------------------------------

TEST_F(WindowsStubRecords, TheCommandRunsUnderCmdWithItsArgumentsFolderAndEnvironment) {
  write_programs({stored("A.TXT", "alpha")},
                 {command_record(0, "echo %RUVEDI_ARCHIVE%& echo %RUVEDI_PWD%& cd& echo")});
  RunResult r = run_in_work(kWindows, {"-xiy", "out\\", "--", "one", "two words", "", "-x", "/q"});
  const std::string extracted = "Extracting A.TXT        to out\\A.TXT\nUnstoring     " + byte_count(5) + "OK   \n";
  EXPECT_EQ(r.out, prelude() + extracted + count_line(1) + wine_spelling(program(kWindows)) + "\r\n" +
                       wine_spelling(work(kWindows)) + "\r\n" + wine_spelling(work(kWindows) / "out") + "\r\n" +
                       "one \"two words\" \"\" -x /q\r\n");
  EXPECT_EQ(r.exit_code, 0);

  // Its exit code is the program's.
  for (int code : {0, 3, 255, 300}) {
    write_programs({stored("A.TXT", "alpha")}, {command_record(0, "exit " + std::to_string(code))});
    reset_work();
    r = run_in_work(kWindows, {"-xiy"});
    EXPECT_EQ(r.exit_code, code & 0xFF) << code;  // wine passes the low byte on to its Linux parent
  }
}

TEST_F(WindowsStubRecords, AnArgumentCmdWouldActOnIsRefusedAndNothingRuns) {
  write_programs({stored("A.TXT", "alpha")}, {command_record(0, "type nul > RAN.TXT")});
  const std::string extracted = stored_entry_lines("A.TXT", 5) + count_line(1);
  for (std::string argument : {"a\"b", "100%", "%PATH%", "a^b", "a&b", "a|b", "<in", ">out", "two\nlines", "cr\r"}) {
    reset_work();
    RunResult r = run_in_work(kWindows, {"-xi", "--", "fine", argument}, "y\n");
    std::string shown = argument;
    for (char& c : shown)
      if (c == '\n' || c == '\r') c = '?';
    // Refused before the question: nothing is asked that cannot be done.
    EXPECT_EQ(r.out, prelude() + extracted + "Command not run: the shell would act on argument " + shown + "\n")
        << shown;
    EXPECT_EQ(r.exit_code, 127) << shown;
    EXPECT_FALSE(fs::exists(work(kWindows) / "RAN.TXT")) << shown;
    EXPECT_TRUE(fs::exists(work(kWindows) / "A.TXT")) << shown;
  }
  // /bin/sh gets its arguments apart from the command: the Linux stub runs it.
  run_in_work(kLinux, {"-xiy", "--", "a&b", "100%"});
  EXPECT_TRUE(fs::exists(work(kLinux) / "RAN.TXT"));
}

// ---- The temporary folder --------------------------------------------------------------

TEST_F(WindowsStubRecords, TemporaryFolderIsNewAndGoneAfterwardsWhateverTheCommandLeft) {
  // The command leaves a folder, a read-only file and a hidden one behind.
  write_programs({stored("A.TXT", "alpha")},
                 {command_record(kCommandFlagTemporaryFolder,
                                 "cd& md SUB\\DEEP& echo x> SUB\\DEEP\\R.TXT& attrib +r SUB\\DEEP\\R.TXT& "
                                 "echo h> H.TXT& attrib +h H.TXT")});
  RunResult r = run_in_work(kWindows, {"-xiy"});
  std::smatch match;
  ASSERT_TRUE(std::regex_search(r.out, match, std::regex(R"((C:\\[^\r\n]*\\ruvedi-[0-9A-F]{16})\r\n)"))) << r.out;
  EXPECT_EQ(r.out, prelude() + stored_entry_lines("A.TXT", 5) + count_line(1) + match[1].str() + "\r\n");
  EXPECT_EQ(r.exit_code, 0);
  const fs::path folder = host_path_of_drive_c(match[1].str());
  EXPECT_TRUE(fs::is_directory(folder.parent_path()));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(work(kWindows)));  // nothing extracted where the program ran

  // Another run, another folder.
  RunResult other = run_in_work(kWindows, {"-xiy"});
  ASSERT_TRUE(std::regex_search(other.out, match, std::regex(R"(\\(ruvedi-[0-9A-F]{16})\r\n)")));
  EXPECT_NE(match[1].str(), folder.filename().string());
}

// The folders named like the temporary folder in folder.
std::set<fs::path> temporary_folders_in(const fs::path& folder) {
  std::set<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind("ruvedi-", 0) == 0) found.insert(entry.path());
  return found;
}

TEST_F(WindowsStubRecords, TemporaryFolderGoneAfterABreakAndAfterCtrlCWhileTheCommandRuns) {
  // Where the temporary folders are made (the tests of this file take turns
  // at it: tests/CMakeLists.txt).
  write_programs({stored("A.TXT", "alpha")}, {command_record(kCommandFlagTemporaryFolder, "cd")});
  RunResult first = run_in_work(kWindows, {"-xiy"});
  std::smatch match;
  ASSERT_TRUE(std::regex_search(first.out, match, std::regex(R"((C:\\[^\r\n]*)\\ruvedi-[0-9A-F]{16}\r\n)")));
  const fs::path parent = host_path_of_drive_c(match[1].str());
  const std::set<fs::path> before = temporary_folders_in(parent);
  const std::string extracted = stored_entry_lines("A.TXT", 5) + count_line(1);

  // A break at the question.
  write_programs({stored("A.TXT", "alpha")}, {command_record(kCommandFlagTemporaryFolder, "echo ran")});
  {
    RunOptions options;
    options.cwd = work(kWindows);
    RunningProgram running(program_command(kWindows, program(kWindows), {"-xi"}), options);
    ASSERT_TRUE(running.wait_for_output("Run echo ran? ")) << running.output_so_far();
    EXPECT_EQ(temporary_folders_in(parent).size(), before.size() + 1);
    running.send_signal(SIGINT);  // wine's Ctrl-C
    RunResult r = running.finish(false);
    EXPECT_EQ(r.out, prelude() + extracted + "Run echo ran? \nBreak signaled!\n");
    EXPECT_EQ(r.exit_code, 1);
  }
  EXPECT_EQ(temporary_folders_in(parent), before);

  // Ctrl-C to the program while the command runs: it waits for the command,
  // ends with its code and removes the folder.
  const fs::path started = tmp_ / "STARTED";
  const fs::path go = tmp_ / "GO";
  write_programs({stored("A.TXT", "alpha")},
                 {command_record(kCommandFlagTemporaryFolder, "echo x> " + wine_spelling(started) +
                                                                  "& for /l %i in (1,1,200000) do @if exist " +
                                                                  wine_spelling(go) + " exit 5")});
  {
    RunOptions options;
    options.cwd = work(kWindows);
    RunningProgram running(program_command(kWindows, program(kWindows), {"-xiy"}), options);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(started) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(started));
    running.send_signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    write_file(go, "");
    RunResult r = running.finish();
    EXPECT_EQ(r.out, prelude() + extracted);
    EXPECT_EQ(r.exit_code, 5);
  }
  EXPECT_EQ(temporary_folders_in(parent), before);
}

TEST_F(WindowsStubRecords, AFolderLinkLeftInTheTemporaryFolderIsNeverFollowed) {
  // Wine makes no link itself (mklink fails there), so the test plants one,
  // a host symbolic link to a folder, which wine shows as a reparse point,
  // while the command waits for a file that the test makes next. The
  // command names its folder in a file first. (A host link to a file is the
  // file itself to every Windows call under wine, and cannot be told apart.)
  const fs::path outside = tmp_ / "outside";
  fs::create_directories(outside / "inner");
  write_file(outside / "KEEP.TXT", "keep");
  write_file(outside / "inner" / "KEEP.TXT", "keep");
  const fs::path where = tmp_ / "WHERE.TXT";
  const fs::path go = tmp_ / "GO";
  write_programs({stored("A.TXT", "alpha")},
                 {command_record(kCommandFlagTemporaryFolder, "cd> " + wine_spelling(where) +
                                                                  "& for /l %i in (1,1,200000) do @if exist " +
                                                                  wine_spelling(go) + " exit 0")});
  RunResult r;
  std::thread run([&] { r = run_in_work(kWindows, {"-xiy"}); });
  std::string named;
  for (int i = 0; i < 600 && (named.size() < 2 || named.back() != '\n'); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (fs::exists(where)) named = read_text(where);
  }
  fs::path folder;
  if (named.size() > 2) {
    folder = host_path_of_drive_c(named.substr(0, named.size() - 2));  // less CR LF
    fs::create_directory_symlink(outside, folder / "LINKED");
  }
  write_file(go, "");
  run.join();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // Nothing the links point to is touched. Wine follows a host's link even
  // where the program asks it not to, so the stub leaves links there, and
  // the folder with them, and says so (on Windows the links go).
  EXPECT_EQ(read_text(outside / "KEEP.TXT"), "keep");
  EXPECT_EQ(read_text(outside / "inner" / "KEEP.TXT"), "keep");
  EXPECT_TRUE(fs::is_symlink(folder / "LINKED"));
  EXPECT_NE(r.out.find("Can't remove " + named.substr(0, named.size() - 2) + "\n"), std::string::npos) << r.out;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace ruvedi::test
