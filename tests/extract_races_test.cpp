// End-to-end tests of an extraction raced by another user of the machine. The
// tests run as root, extracting into a folder that the user nobody may write
// to (theirs, or a shared sticky one); a second process, run as nobody, waits
// until the program starts to write a large entry (its temporary file is made,
// seen through inotify) and then acts while the data is being written:
//   - it makes the file the program believed missing: the overwrite rules
//     apply to it after the data (the question, n, u, read-only refusal);
//   - it swaps the folder being written into for a link to a folder of root's:
//     the entry goes where the program walked, nothing outside changes, no
//     temporary file stays, and the link is not followed afterwards;
//   - it plants a file of its own: replaced, it gives the new file none of
//     its permission bits.
// Each race runs several times, against ruvedi-host, the stub itself (no
// hook is needed to make the race), and ruvedi-host acting as a kernel older
// than 3.15 (no renameat2: the linkat fallback). A round in which the other
// process comes too late (a busy machine may write the whole entry first)
// shows nothing, and is run again.
#include <fcntl.h>
#include <grp.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/extract_fixture.h"

namespace ruvedi::test {
namespace {

constexpr int kRounds = 5;  // each race, run again and again
// Large enough that the other process acts long before the data is all written.
constexpr size_t kLargeSize = size_t{32} << 20;

enum class Variant { kHost, kStub, kHostWithoutRenameat2 };

// How gtest shows the parameter (ctest lists it beside each test's name).
void PrintTo(Variant variant, std::ostream* out) {
  *out << (variant == Variant::kStub ? "the stub" : variant == Variant::kHost ? "ruvedi-host" : "ruvedi-host without renameat2");
}

std::string variant_name(const ::testing::TestParamInfo<Variant>& info) {
  switch (info.param) {
    case Variant::kHost:
      return "Host";
    case Variant::kStub:
      return "Stub";
    case Variant::kHostWithoutRenameat2:
      return "HostWithoutRenameat2";
  }
  return "";
}

// True when a name in folder begins with prefix.
bool holds_name_beginning(const fs::path& folder, const std::string& prefix) {
  std::error_code error;
  for (const auto& item : fs::directory_iterator(folder, error))
    if (item.path().filename().string().starts_with(prefix)) return true;
  return false;
}

// What the other user's process did: acted in time; came too late (act
// failed, and the program had already put its temporary file in place: on a
// busy machine the whole entry may be written before this process runs);
// or failed. A round that came too late shows nothing and is run again.
enum class Race { kActed, kTooLate, kFailed };
constexpr int kLateRoundsAllowed = 20;

// Another user's process: as nobody, it waits until a file whose name begins
// with trigger is made in folder, then runs act once and ends (exit status 0
// when act returned true, 8 when it did not and no such file is left).
class Racer {
 public:
  Racer(const fs::path& folder, const std::string& trigger, std::function<bool()> act) {
    int ready[2];
    if (pipe(ready) != 0) ADD_FAILURE() << "pipe";
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
      alarm(60);
      int watch = inotify_init();
      if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) _exit(4);
      if (write(ready[1], "r", 1) != 1) _exit(5);
      alignas(inotify_event) char buffer[4096];
      for (;;) {
        ssize_t got = read(watch, buffer, sizeof buffer);
        if (got <= 0) _exit(6);
        for (char* at = buffer; at < buffer + got;) {
          const auto* event = reinterpret_cast<const inotify_event*>(at);
          if (event->len > 0 && std::string_view(event->name).starts_with(trigger))
            _exit(act() ? 0 : holds_name_beginning(folder, trigger) ? 7 : 8);
          at += sizeof(inotify_event) + event->len;
        }
      }
    }
    close(ready[1]);
    char byte;
    if (read(ready[0], &byte, 1) != 1) ADD_FAILURE() << "the other process did not start";
    close(ready[0]);
  }
  ~Racer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Racer(const Racer&) = delete;
  Racer& operator=(const Racer&) = delete;

  // Called once the program has ended.
  Race outcome() {
    int status = 0;
    for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; ++waited) {
      if (waited == 500) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      usleep(10000);
    }
    pid_ = -1;
    if (!WIFEXITED(status)) return Race::kFailed;
    return WEXITSTATUS(status) == 0 ? Race::kActed : WEXITSTATUS(status) == 8 ? Race::kTooLate : Race::kFailed;
  }

 private:
  pid_t pid_ = -1;
};

// Makes a file of nobody's at path, with exactly this mode.
bool plant(const fs::path& path, std::string_view bytes, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && fchmodat(AT_FDCWD, path.c_str(), mode, 0) == 0 && written;
}

// Every temporary file below root.
std::set<std::string> temporary_files_below(const fs::path& root) {
  std::set<std::string> names;
  for (const std::string& name : tree_of(root))
    if (name.find(".ruvedi-") != std::string::npos) names.insert(name);
  return names;
}

class ExtractRacesTest : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "another user's process needs root";
    fs::create_directory(work_);
  }
  ProgramKind kind() const { return GetParam() == Variant::kStub ? ProgramKind::Stub : ProgramKind::Host; }
  void write_program(const std::vector<FixtureEntry>& entries) {
    write_program_file(program_, build_archive(main_header(), entries), kind());
  }
  void empty_work() {
    for (const auto& item : fs::directory_iterator(work_)) fs::remove_all(item.path());
  }
  RunResult extract(const std::vector<std::string>& args, const std::string& answers = {},
                    std::optional<unsigned> umask = {}, bool as_nobody = false) {
    RunOptions options;
    options.cwd = work_;
    options.stdin_text = answers;
    options.umask = umask;
    options.as_nobody = as_nobody;
    if (GetParam() == Variant::kHostWithoutRenameat2) {
      std::vector<std::string> environment;
      for (char** variable = environ; *variable; ++variable) environment.push_back(*variable);
      environment.push_back("RUVEDI_HOST_NO_RENAME_NOREPLACE=1");
      options.environment = environment;
    }
    return run_program(kind(), program_, args, options);
  }
  std::string prelude() const { return run_preamble(program_); }

  TempDir tmp_;
  fs::path program_ = tmp_ / "PROG.EXE";
  fs::path work_ = tmp_ / "work";
  const std::string large_ = std::string(kLargeSize, 'L');
};

TEST_P(ExtractRacesTest, AFileThatAppearsWhereNothingStoodMeetsTheOverwriteRules) {
  // Nothing stands at B.TXT when the program looks; the other user makes it
  // while the entry's data is written. It is newer than the entry.
  struct Row {
    const char* what;
    std::vector<std::string> args;
    std::string answers;
    mode_t mode;     // of the file that appears
    std::string after_data;
    bool replaced;
  };
  const std::string newer = padded("B.TXT") + " is same or newer, ";
  const Row rows[] = {
      {"y, read-only", {"-xiy"}, "", 0444, "Can't open B.TXT\n", false},
      {"the question, no", {"-xi"}, "n\n", 0644, newer + "Overwrite? Skipped B.TXT\n", false},
      {"the question, yes", {"-xi"}, "y\n", 0644, newer + "Overwrite? ", true},
      {"the question, yes, read-only", {"-xi"}, "y\n", 0444, newer + "Overwrite? Can't open B.TXT\n", false},
      {"n", {"-xin"}, "", 0644, padded("B.TXT") + " exists, Skipped B.TXT\n", false},
      {"u y", {"-xiuy"}, "", 0644, newer + "Skipped B.TXT\n", false},
  };
  write_program({stored("B.TXT", large_)});
  give_to_nobody(work_);
  int late_rounds = 0;
  for (const Row& row : rows) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(row.what) + ", round " + std::to_string(round));
      empty_work();
      Racer racer(work_, ".B.TXT.ruvedi-", [&] { return plant(work_ / "B.TXT", "theirs", row.mode); });
      RunResult r = extract(row.args, row.answers);
      const Race race = racer.outcome();
      if (race == Race::kTooLate && late_rounds++ < kLateRoundsAllowed) {
        --round;
        continue;
      }
      ASSERT_EQ(race, Race::kActed);
      const bool refused = row.after_data.ends_with("Can't open B.TXT\n");
      EXPECT_EQ(r.out, prelude() + stored_entry_lines("B.TXT", kLargeSize) + row.after_data +
                           count_line(row.replaced ? 1 : 0) + (refused ? errors_line(1) : ""));
      EXPECT_EQ(r.exit_code, refused ? 1 : 0);
      EXPECT_EQ(tree_of(work_), std::set<std::string>{"B.TXT"});
      struct stat status = status_of(work_ / "B.TXT");
      if (row.replaced) {
        EXPECT_TRUE(read_text(work_ / "B.TXT") == large_) << "not the entry's data";
        EXPECT_EQ(status.st_uid, 0u);
      } else {
        EXPECT_TRUE(read_text(work_ / "B.TXT") == "theirs") << "not the other user's file";
        EXPECT_EQ(status.st_mode & 07777, row.mode);
        EXPECT_EQ(status.st_uid, kNobody);
      }
    }
  }
}

TEST_P(ExtractRacesTest, AFolderSwappedForALinkRedirectsNothing) {
  // Root's folder elsewhere, which the other user would have written into.
  const fs::path outside = tmp_ / "outside";
  fs::create_directory(outside);
  write_file(outside / "NOTES.TXT", "root's notes");
  ASSERT_EQ(chmod((outside / "NOTES.TXT").c_str(), 0444), 0);
  write_program({stored("SUB\\BIG.BIN", large_), stored("SUB\\NOTES.TXT", "notes"), stored("OTHER\\X.TXT", "x"),
                 stored("SUB\\Y.TXT", "y")});
  give_to_nobody(work_);
  int late_rounds = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    empty_work();
    fs::create_directory(work_ / "SUB");
    give_to_nobody(work_ / "SUB");
    // While BIG.BIN is written: "mv SUB SUB.old; ln -s outside SUB", and
    // the program still writing when it is done.
    Racer racer(work_ / "SUB", ".BIG.BIN.ruvedi-", [&] {
      return rename((work_ / "SUB").c_str(), (work_ / "SUB.old").c_str()) == 0 &&
             symlink(outside.c_str(), (work_ / "SUB").c_str()) == 0 && !temporary_files_below(work_).empty();
    });
    RunResult r = extract({"-xiy"});
    const Race race = racer.outcome();
    if (race == Race::kTooLate && late_rounds++ < kLateRoundsAllowed) {
      --round;
      continue;
    }
    ASSERT_EQ(race, Race::kActed);
    // BIG.BIN and NOTES.TXT go into the folder walked into, whatever its name
    // now; after another folder, SUB is walked again and its link, which is
    // nobody's, is not followed.
    EXPECT_EQ(r.out, prelude() + stored_entry_lines("SUB\\BIG.BIN", kLargeSize) +
                         stored_entry_lines("SUB\\NOTES.TXT", 5) + stored_entry_lines("OTHER\\X.TXT", 1) +
                         "Can't make directory SUB\\Y.TXT\nCan't open SUB\\Y.TXT\nSkipped SUB\\Y.TXT\n" +
                         count_line(3) + errors_line(1));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(tree_of(work_), (std::set<std::string>{"OTHER/", "OTHER/X.TXT", "SUB@", "SUB.old/", "SUB.old/BIG.BIN",
                                                     "SUB.old/NOTES.TXT"}));
    EXPECT_EQ(read_text(work_ / "SUB.old" / "NOTES.TXT"), "notes");
    EXPECT_EQ(fs::file_size(work_ / "SUB.old" / "BIG.BIN"), kLargeSize);
    EXPECT_EQ(tree_of(outside), std::set<std::string>{"NOTES.TXT"});
    EXPECT_EQ(read_text(outside / "NOTES.TXT"), "root's notes");
    EXPECT_EQ(status_of(outside / "NOTES.TXT").st_mode & 07777, 0444u);
    EXPECT_EQ(temporary_files_below(tmp_.path()), std::set<std::string>{});
  }
}

TEST_P(ExtractRacesTest, AReplacedFileKeepsItsBitsOnlyWhenItWasTheUsersOwn) {
  struct Row {
    const char* what;
    bool shared;  // the folder is root's and sticky, like /tmp; else nobody's own
    uid_t owner;  // of install.sh there before
    mode_t mode;
    bool during;  // made by nobody while the program writes, not before it starts
    unsigned umask;
    bool as_nobody;  // the program run by nobody, not root
    mode_t expected;
  };
  const Row rows[] = {
      // The entry INSTALL.SH: the look-up without regard to case finds install.sh.
      {"nobody's 0777, umask 022", true, kNobody, 0777, false, 022, false, 0644},
      {"nobody's 0777, umask 077", true, kNobody, 0777, false, 077, false, 0600},
      {"root's 0666 in nobody's folder, run by nobody, umask 077", false, 0, 0666, false, 077, true, 0600},
      {"the user's own, set-user-ID", true, 0, 04750, false, 022, false, 0750},
      {"the user's own 0600, umask 0", true, 0, 0600, false, 0, false, 0600},
      // The entry install.sh, large: the file appears while it is written.
      {"nobody's 0777 made while writing", true, kNobody, 0777, true, 022, false, 0644},
  };
  int late_rounds = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string data = row.during ? large_ : "echo new\n";
    write_program({stored(row.during ? "install.sh" : "INSTALL.SH", data)});
    for (int round = 0; round < (row.during ? kRounds : 1); ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      empty_work();
      ASSERT_EQ(chown(work_.c_str(), row.shared ? 0 : kNobody, row.shared ? 0 : kNobody), 0);
      ASSERT_EQ(chmod(work_.c_str(), row.shared ? 01777 : 0755), 0);
      std::optional<Racer> racer;
      if (row.during) {
        racer.emplace(work_, ".install.sh.ruvedi-", [&] { return plant(work_ / "install.sh", "theirs", row.mode); });
      } else {
        write_file(work_ / "install.sh", "old");
        ASSERT_EQ(chown((work_ / "install.sh").c_str(), row.owner, row.owner), 0);
        ASSERT_EQ(chmod((work_ / "install.sh").c_str(), row.mode), 0);
      }
      RunResult r = extract({"-xiy"}, "", row.umask, row.as_nobody);
      if (racer) {
        const Race race = racer->outcome();
        if (race == Race::kTooLate && late_rounds++ < kLateRoundsAllowed) {
          --round;
          continue;
        }
        ASSERT_EQ(race, Race::kActed);
      }
      EXPECT_EQ(r.exit_code, 0) << r.out;
      EXPECT_EQ(tree_of(work_), std::set<std::string>{"install.sh"});
      struct stat status = status_of(work_ / "install.sh");
      EXPECT_EQ(status.st_mode & 07777, row.expected);
      EXPECT_EQ(status.st_uid, row.as_nobody ? kNobody : 0u);
      EXPECT_TRUE(read_text(work_ / "install.sh") == data) << "not the entry's data";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ThreePrograms, ExtractRacesTest,
                         ::testing::Values(Variant::kHost, Variant::kStub, Variant::kHostWithoutRenameat2),
                         variant_name);

}  // namespace
}  // namespace ruvedi::test
