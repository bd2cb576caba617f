// ruvedi-pack and the process it runs in: the umask, the CPUs it may use, a
// file-size limit, the signals that end it (and those it was started to
// ignore), and an input that turns into a FIFO or a device after the walk.
//
// Most of these need the packer held at a known point after its walk, with
// no guess at timing. A pipe as its standard output does that: the test fills
// the pipe before the packer starts, so with -v the packer's first entry line
// blocks it, after the walk and after its worker threads have started, with at
// most the first two pieces read (-j1 reads two ahead). /proc/PID/syscall
// shows when it waits there. Reading the pipe lets it go on; closing the pipe
// makes its write fail with SIGPIPE, as `ruvedi-pack -v ... | head -1` would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "support/test_support.h"

namespace ruvedi::test {
namespace {

using std::chrono::steady_clock;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(folder))
    names.insert(item.path().lexically_relative(folder).string());
  return names;
}

bool has_temporary(const fs::path& folder) {
  for (const auto& item : fs::directory_iterator(folder))
    if (item.path().filename().string().starts_with(".out.run.")) return true;
  return false;
}

RunResult pack_in(const fs::path& cwd, std::vector<std::string> args) {
  args.insert(args.begin(), pack_program().string());
  RunOptions options;
  options.cwd = cwd;
  return run(args, options);
}

// How the packer is started.
struct Start {
  fs::path cwd;
  std::vector<std::string> args;     // after the program name
  std::vector<std::string> prefix;   // a program that runs the packer: taskset -c 0
  std::vector<int> ignored;          // signals ignored when it starts, as nohup does
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE; SIGXFSZ keeps its default
  std::optional<fs::path> cgroup;    // a cgroup folder the packer joins before it starts
};

Start start_in(const fs::path& cwd, std::vector<std::string> args) {
  Start start;
  start.cwd = cwd;
  start.args = std::move(args);
  return start;
}

// The packer in a child process, its standard output a pipe filled up before
// it starts (see the top of the file).
class HeldPacker {
 public:
  explicit HeldPacker(const Start& start) {
    std::vector<std::string> argv = start.prefix;
    argv.push_back(pack_program().string());
    argv.insert(argv.end(), start.args.begin(), start.args.end());
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    std::string cgroup_procs = start.cgroup ? (*start.cgroup / "cgroup.procs").string() : "";

    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    fill(out[1]);
    int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
      // Only plain system calls between fork and exec.
      dup2(null_fd, 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
      for (int sig : start.ignored) signal(sig, SIG_IGN);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      rlimit no_core{0, 0};  // SIGQUIT's default action would leave a core file
      setrlimit(RLIMIT_CORE, &no_core);
      if (start.file_size_limit) {
        rlimit limit{*start.file_size_limit, *start.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      if (!cgroup_procs.empty()) {
        int fd = open(cgroup_procs.c_str(), O_WRONLY);
        if (fd < 0 || write(fd, "0", 1) != 1) _exit(126);  // 0: the writing process
        close(fd);
      }
      if (chdir(start.cwd.c_str()) != 0) _exit(126);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(null_fd);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (pid_ < 0) throw std::runtime_error("fork");
  }

  ~HeldPacker() {
    if (!reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    close(err_);
  }

  // Waits until the packer is blocked writing its standard output; false
  // when it ended first.
  bool wait_until_held() {
    const std::string writing_output = std::to_string(SYS_write) + " 0x1 ";
    const auto deadline = steady_clock::now() + std::chrono::seconds(60);
    while (steady_clock::now() < deadline) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        reaped_ = true;
        return false;
      }
      std::ifstream syscall("/proc/" + std::to_string(pid_) + "/syscall");
      std::string line;
      std::getline(syscall, line);
      if (line.starts_with(writing_output)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // The threads of the packer: its main thread and the workers.
  int threads() {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
    return -1;
  }

  void send_signal(int signal_number) { kill(pid_, signal_number); }
  pid_t pid() const { return pid_; }

  // The packer's next write to standard output fails: nobody reads it.
  void close_output() {
    close(out_);
    out_ = -1;
  }

  // Reads standard output to its end, letting the packer go on, and waits
  // for its exit; a packer that hangs is killed after a minute, or the
  // seconds given (exit 137).
  RunResult finish(int seconds = 60) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
    char buffer[65536];
    while (out_ >= 0 && steady_clock::now() < deadline) {
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      ssize_t got = read(out_, buffer, sizeof buffer);
      if (got <= 0) break;
    }
    while (!reaped_ && steady_clock::now() < deadline) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      reaped_ = true;
    }
    RunResult result;
    for (ssize_t got; (got = read(err_, buffer, sizeof buffer)) > 0;) result.err.append(buffer, static_cast<size_t>(got));
    result.exit_code = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    return result;
  }

 private:
  // Fills the pipe whose write end is fd, so that the next write blocks.
  static void fill(int fd) {
    fcntl(fd, F_SETPIPE_SZ, 4096);  // the smallest pipe, when the system allows it
    fcntl(fd, F_SETFL, O_NONBLOCK);
    const char filler[4096] = {};
    for (size_t size : {sizeof filler, size_t{1}})
      while (write(fd, filler, size) > 0) {
      }
    fcntl(fd, F_SETFL, 0);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  int status_ = 0;
  bool reaped_ = false;
};

// A folder "in" with four small files; their entries are read in order.
void make_inputs(const fs::path& dir) {
  fs::create_directories(dir / "in");
  for (const char* name : {"a", "b", "c", "d"}) write_file(dir / "in" / name, std::string(1000, name[0]));
}

// ---- The umask ---------------------------------------------------------------

// A new OUTPUT is made as any new file: a program 0777, a bare archive 0666,
// each less the umask. An OUTPUT that replaces an earlier one is new too: the
// old file's mode is not carried over.
TEST(PackEnvironment, TheOutputsModeFollowsTheUmask) {
  struct Case {
    unsigned umask;
    bool archive_only;
    unsigned mode;
  };
  const Case cases[] = {
      {022, false, 0755}, {022, true, 0644}, {077, false, 0700},
      {077, true, 0600},  {027, false, 0750}, {002, true, 0664},
  };
  for (const Case& c : cases) {
    for (bool replacing : {false, true}) {
      TempDir dir;
      make_inputs(dir.path());
      std::vector<std::string> args{"-q", "out.run", "in"};
      if (c.archive_only) args.insert(args.begin(), "--archive-only");
      args.insert(args.begin(), pack_program().string());
      RunOptions options;
      options.cwd = dir.path();
      if (replacing) {
        options.umask = 0;
        ASSERT_EQ(run(args, options).exit_code, 0);
        fs::permissions(dir / "out.run", fs::perms(c.archive_only ? 0606 : 0701));
      }
      options.umask = c.umask;
      RunResult result = run(args, options);
      ASSERT_EQ(result.exit_code, 0) << result.err;
      struct stat st;
      ASSERT_EQ(stat((dir / "out.run").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode)
          << "umask 0" << std::oct << c.umask << (c.archive_only ? " --archive-only" : "")
          << (replacing ? " over an earlier OUTPUT" : "");
    }
  }
}

// ---- A file-size limit -------------------------------------------------------

// Past the limit the write fails ("File too large", SIGXFSZ not ignored for
// the packer), the run ends with its message and exit code 1, and neither
// the temporary file nor a half-written OUTPUT stays; an earlier OUTPUT is
// kept as it was.
TEST(PackEnvironment, AFileSizeLimitFailsTheRunAndLeavesNothing) {
  for (bool earlier_output : {false, true}) {
    TempDir dir;
    std::string noise;
    uint32_t seed = 7;
    while (noise.size() < 200000) {
      seed = seed * 1664525u + 1013904223u;
      noise += static_cast<char>(seed >> 24);
    }
    write_file(dir / "noise.bin", noise);
    std::vector<uint8_t> earlier;
    if (earlier_output) {
      write_file(dir / "small.txt", "small\n");
      ASSERT_EQ(pack_in(dir.path(), {"-q", "out.run", "small.txt"}).exit_code, 0);
      earlier = read_file(dir / "out.run");
    }
    std::set<std::string> before = names_in(dir.path());

    Start start = start_in(dir.path(), {"-m0", "out.run", "noise.bin"});
    start.file_size_limit = 100000;
    HeldPacker packer(start);
    RunResult result = packer.finish();
    EXPECT_EQ(result.exit_code, 1) << (earlier_output ? "over an earlier OUTPUT" : "new OUTPUT");
    EXPECT_EQ(result.err, "ruvedi-pack: cannot write out.run: File too large\n");
    EXPECT_EQ(names_in(dir.path()), before);
    if (earlier_output) {
      EXPECT_TRUE(read_file(dir / "out.run") == earlier);
    }
  }
}

// ---- Signals -----------------------------------------------------------------

// SIGPIPE comes from writing to a pipe nobody reads; the others are sent.
void deliver(HeldPacker& packer, int signal_number) {
  if (signal_number == SIGPIPE) {
    packer.close_output();
  } else {
    packer.send_signal(signal_number);
  }
}

// Each of these ends the packer by that very signal, after it has removed its
// temporary file; an earlier OUTPUT stays as it was.
TEST(PackEnvironment, AnEndingSignalRemovesTheTemporaryFile) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    TempDir dir;
    make_inputs(dir.path());
    ASSERT_EQ(pack_in(dir.path(), {"-q", "out.run", "in/a"}).exit_code, 0);
    std::vector<uint8_t> earlier = read_file(dir / "out.run");
    std::set<std::string> before = names_in(dir.path());

    HeldPacker packer(start_in(dir.path(), {"-v", "-j1", "out.run", "in"}));
    ASSERT_TRUE(packer.wait_until_held()) << strsignal(signal_number);
    ASSERT_TRUE(has_temporary(dir.path()));
    deliver(packer, signal_number);
    RunResult result = packer.finish();
    EXPECT_EQ(result.exit_code, 128 + signal_number) << strsignal(signal_number) << ": " << result.err;
    EXPECT_EQ(names_in(dir.path()), before) << strsignal(signal_number);
    EXPECT_TRUE(read_file(dir / "out.run") == earlier) << strsignal(signal_number);
  }
}

// Started with the signal ignored (nohup, trap '' HUP), the packer keeps
// ignoring it and finishes its work.
TEST(PackEnvironment, ASignalIgnoredAtTheStartStaysIgnored) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    TempDir dir;
    make_inputs(dir.path());
    Start start = start_in(dir.path(), {"-v", "-j1", "out.run", "in"});
    start.ignored = {signal_number};
    HeldPacker packer(start);
    ASSERT_TRUE(packer.wait_until_held()) << strsignal(signal_number);
    deliver(packer, signal_number);
    RunResult result = packer.finish();
    EXPECT_EQ(result.exit_code, 0) << strsignal(signal_number) << ": " << result.err;
    EXPECT_FALSE(has_temporary(dir.path()));
    RunResult test = run({(dir / "out.run").string(), "-t"});
    EXPECT_EQ(test.exit_code, 0) << strsignal(signal_number) << ": " << test.out;
  }
}

// ---- Threads -----------------------------------------------------------------

int cpus_we_may_use() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

bool on_the_path(const std::string& program) {
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(path, folder, ':');)
    if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// Bound to one CPU, the packer starts one worker by default; -j still asks
// for more.
TEST(PackEnvironment, TheDefaultThreadsFollowTheAffinityMask) {
  if (cpus_we_may_use() < 2) GTEST_SKIP() << "one CPU: nothing to tell apart";
  if (!on_the_path("taskset")) GTEST_SKIP() << "no taskset";
  struct Case {
    std::vector<std::string> options;
    int threads;  // the main thread and the workers
  };
  const Case cases[] = {{{}, 2}, {{"-j3"}, 4}};
  for (const Case& c : cases) {
    TempDir dir;
    make_inputs(dir.path());
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-v", "out.run", "in"});
    Start start = start_in(dir.path(), args);
    start.prefix = {"taskset", "-c", "0"};
    HeldPacker packer(start);
    ASSERT_TRUE(packer.wait_until_held()) << packer.finish().err;
    EXPECT_EQ(packer.threads(), c.threads) << testing::PrintToString(c.options);
    EXPECT_EQ(packer.finish().exit_code, 0);
  }
}

// A cgroup with a CPU quota, made for the test (cgroup v2's cpu.max, else the
// v1 cpu controller's files), removed at the end; nothing where the system
// does not let the test make one.
class QuotaCgroup {
 public:
  QuotaCgroup(long long quota, long long period) {
    for (bool v2 : {true, false}) {
      std::optional<fs::path> parent = own_cgroup_folder(v2);
      if (!parent) continue;
      if (v2) {
        // The cpu controller must be on for the folders below ours; the test
        // does not turn it on, which would outlast it.
        std::ifstream control(*parent / "cgroup.subtree_control");
        bool cpu_on = false;
        for (std::string controller; control >> controller;) cpu_on = cpu_on || controller == "cpu";
        if (!cpu_on) continue;
      }
      std::string pattern = (*parent / "ruvedi-test-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) continue;
      folder_ = pattern;
      bool written = v2 ? write_value("cpu.max", std::to_string(quota) + " " + std::to_string(period))
                        : write_value("cpu.cfs_period_us", std::to_string(period)) &&
                              write_value("cpu.cfs_quota_us", std::to_string(quota));
      if (written) return;
      rmdir(folder_->c_str());
      folder_.reset();
    }
  }
  ~QuotaCgroup() {
    if (folder_) rmdir(folder_->c_str());
  }
  const std::optional<fs::path>& folder() const { return folder_; }

 private:
  bool write_value(const char* file, const std::string& value) {
    int fd = open((*folder_ / file).c_str(), O_WRONLY);
    if (fd < 0) return false;
    bool done = write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    close(fd);
    return done;
  }

  // The folder of this process's cgroup in the v2 hierarchy, or in the v1
  // hierarchy of the cpu controller.
  static std::optional<fs::path> own_cgroup_folder(bool v2) {
    std::string mount_point;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
      std::istringstream fields(line);
      std::string id, parent, device, root, point, word;
      fields >> id >> parent >> device >> root >> point;
      while (fields >> word && word != "-") {
      }
      std::string type, source, options;
      fields >> type >> source >> options;
      bool cpu = ("," + options + ",").find(",cpu,") != std::string::npos;
      if (root == "/" && (v2 ? type == "cgroup2" : type == "cgroup" && cpu)) mount_point = point;
    }
    if (mount_point.empty()) return std::nullopt;
    std::ifstream cgroups("/proc/self/cgroup");
    for (std::string line; std::getline(cgroups, line);) {
      size_t first = line.find(':'), second = line.find(':', first + 1);
      std::string controllers = line.substr(first + 1, second - first - 1);
      bool fits = v2 ? line.starts_with("0::") : ("," + controllers + ",").find(",cpu,") != std::string::npos;
      if (fits) return fs::path(mount_point + line.substr(second + 1));
    }
    return std::nullopt;
  }

  std::optional<fs::path> folder_;
};

// Half a CPU's quota is one CPU, rounded up: one worker.
TEST(PackEnvironment, TheDefaultThreadsFollowTheCgroupCpuQuota) {
  if (cpus_we_may_use() < 2) GTEST_SKIP() << "one CPU: nothing to tell apart";
  QuotaCgroup cgroup(50000, 100000);
  if (!cgroup.folder()) GTEST_SKIP() << "this system does not let the test make a cgroup with a CPU quota";
  TempDir dir;
  make_inputs(dir.path());
  Start start = start_in(dir.path(), {"-v", "out.run", "in"});
  start.cgroup = cgroup.folder();
  HeldPacker packer(start);
  ASSERT_TRUE(packer.wait_until_held()) << packer.finish().err;
  EXPECT_EQ(packer.threads(), 2);
  EXPECT_EQ(packer.finish().exit_code, 0);
}

// ---- Inputs that change after the walk ---------------------------------------

// in/c is a regular file when the walk looks and something else when its
// turn comes to be read: refused, never waited on, and nothing is left.
TEST(PackEnvironment, AnInputThatTurnsIntoAFifoOrADeviceIsRefused) {
  struct Case {
    const char* kind;
    void (*swap)(const fs::path& file);
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }},
      {"a character device", [](const fs::path& file) { fs::create_symlink("/dev/null", file); }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    make_inputs(dir.path());
    std::set<std::string> before = names_in(dir.path());  // in/c keeps its name
    HeldPacker packer(start_in(dir.path(), {"-v", "-j1", "-m0", "out.run", "in"}));
    ASSERT_TRUE(packer.wait_until_held()) << c.kind;
    fs::remove(dir / "in/c");
    c.swap(dir / "in/c");
    RunResult result = packer.finish();
    EXPECT_EQ(result.exit_code, 1) << c.kind;
    EXPECT_EQ(result.err, "ruvedi-pack: cannot read in/c: it is now " + std::string(c.kind) +
                              ", no longer a regular file\n");
    EXPECT_EQ(names_in(dir.path()), before) << c.kind;
  }
}

// A file appended to while it is packed, by a writer process started beside
// the packer that appends until the packer has gone. The writer starts while
// the packer is held after its walk, before in/big is opened, and the packer
// is let go only once the file has grown: so the change falls between the
// walk and the end of the read whatever the timing. The packer warns once,
// writes OUTPUT and ends with 1; the entry holds the bytes read, with their
// CRC: it tests good, and what comes out is the file as it was at some
// moment of the appending, longer than at the walk.
TEST(PackEnvironment, AFileAppendedToWhileItIsPackedIsWarnedAboutAndKeptAsRead) {
  struct Case {
    const char* label;
    const char* method;
    bool random;  // incompressible: compressed, then read again and stored
  };
  const Case cases[] = {
      {"stored", "-m0", false},
      {"compressed", "-m3", false},
      {"stored after compressing", "-m3", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    make_inputs(dir.path());
    std::string big;
    uint32_t seed = 7;
    while (big.size() < (4u << 20)) {  // four 1 MiB pieces and more
      seed = seed * 1664525u + 1013904223u;
      big += c.random ? std::string(1, static_cast<char>(seed >> 24)) : "line " + std::to_string(seed % 1000) + "\n";
    }
    write_file(dir / "in/big", big);
    HeldPacker packer(start_in(dir.path(), {"-v", "-j1", c.method, "out.run", "in"}));
    ASSERT_TRUE(packer.wait_until_held()) << c.label;

    const std::string loop = "while kill -0 " + std::to_string(packer.pid()) +
                             " 2>/dev/null; do printf 'appended line\\n' >> in/big; done";
    RunOptions in_dir;
    in_dir.cwd = dir.path();
    RunningProgram writer({"/bin/sh", "-c", loop}, in_dir);
    const auto deadline = steady_clock::now() + std::chrono::seconds(60);
    while (fs::file_size(dir / "in/big") == big.size() && steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(fs::file_size(dir / "in/big"), big.size()) << c.label << ": the writer never wrote";

    RunResult packed = packer.finish();  // reaped: the writer's loop ends
    EXPECT_EQ(writer.finish().exit_code, 0) << c.label;
    EXPECT_EQ(packed.exit_code, 1) << c.label;
    EXPECT_EQ(packed.err, "ruvedi-pack: warning: in/big changed while it was being packed\n") << c.label;
    ASSERT_TRUE(fs::exists(dir / "out.run")) << c.label;
    EXPECT_FALSE(has_temporary(dir.path())) << c.label;

    RunResult tested = run({(dir / "out.run").string(), "-t"});
    EXPECT_EQ(tested.exit_code, 0) << c.label << ": " << tested.out;
    fs::create_directories(dir / "x");
    RunOptions in_x;
    in_x.cwd = dir / "x";
    RunResult extracted = run({(dir / "out.run").string(), "-y"}, in_x);
    EXPECT_EQ(extracted.exit_code, 0) << c.label << ": " << extracted.out;
    const std::string kept = read_text(dir / "x/in/big");
    const std::string now = read_text(dir / "in/big");
    EXPECT_GT(kept.size(), big.size()) << c.label;
    EXPECT_TRUE(now.starts_with(kept)) << c.label << ": the entry is not what the file held";
    EXPECT_EQ(read_text(dir / "x/in/a"), std::string(1000, 'a')) << c.label;
  }
}

// A file of 4 GiB or more promises its size to its parts' records. Appended
// to, it is stored with that size, the rest left out, and a warning; cut
// shorter, it fails the run, for the parts cannot hold less than promised.
TEST(PackEnvironment, AFileOf4GiBKeepsItsSizeWhenAppendedToAndFailsWhenCut) {
  constexpr uint64_t kSize = (4096ull + 1) << 20;  // 4 GiB + 1 MiB, sparse
  constexpr uint64_t kFirst = 0xFFFF0000ull;       // its first part
  auto held_with_big = [&](const TempDir& dir, const std::vector<std::string>& args) {
    make_inputs(dir.path());
    write_file(dir / "in/big", "");
    fs::resize_file(dir / "in/big", kSize);
    return std::make_unique<HeldPacker>(start_in(dir.path(), args));
  };
  {
    TempDir dir;
    auto packer = held_with_big(dir, {"-v", "-j1", "-m0", "out.run", "in"});
    ASSERT_TRUE(packer->wait_until_held());
    fs::resize_file(dir / "in/big", 5u << 20);
    RunResult result = packer->finish();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "ruvedi-pack: in/big shrank while it was being packed, below the " +
                              std::to_string(kSize) + " bytes its parts hold\n");
    EXPECT_FALSE(fs::exists(dir / "out.run"));
    EXPECT_FALSE(has_temporary(dir.path()));
  }
#ifndef __OPTIMIZE__
  // Built without optimisation, compressing 4 GiB takes minutes.
  GTEST_SKIP() << "the appended case needs the optimised packer of the release build";
#endif
  TempDir dir;
  auto packer = held_with_big(dir, {"-v", "-j2", "-m3", "out.run", "in"});
  ASSERT_TRUE(packer->wait_until_held());
  {
    std::ofstream appended(dir / "in/big", std::ios::app | std::ios::binary);
    appended << "appended while held\n";
  }
  RunResult result = packer->finish(240);  // some 15 seconds of processor time: allow for a busy machine
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "ruvedi-pack: warning: in/big changed while it was being packed\n");
  RunOptions in_dir;
  in_dir.cwd = dir.path();
  RunResult tested = run({(dir / "out.run").string(), "-t", "-i"}, in_dir);
  EXPECT_EQ(tested.exit_code, 0) << tested.out;
  EXPECT_NE(tested.out.find("Testing in\\big\n" + std::to_string(kFirst) + " bytes, OK   \n" +
                            "Testing in\\big.part2\n   " + std::to_string(kSize - kFirst) + " bytes, OK   \n"),
            std::string::npos)
      << tested.out;
}

// A file that is gone when its turn comes is an error, as an unreadable one
// is: no OUTPUT.
TEST(PackEnvironment, AFileRemovedBeforeItIsReadFailsTheRun) {
  TempDir dir;
  make_inputs(dir.path());
  HeldPacker packer(start_in(dir.path(), {"-v", "-j1", "-m0", "out.run", "in"}));
  ASSERT_TRUE(packer.wait_until_held());
  fs::remove(dir / "in/c");
  RunResult result = packer.finish();
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "ruvedi-pack: cannot read in/c: No such file or directory\n");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"in", "in/a", "in/b", "in/d"}));
}

// The walk refuses what it cannot pack and names the --exclude option that
// leaves it out; given that option, as a shell would pass it, the run goes on.
TEST(PackEnvironment, TheExcludeOptionNamedForAFifoLeavesItOut) {
  TempDir dir;
  make_inputs(dir.path());
  ASSERT_EQ(mkfifo((dir / "in/odd [1]*").c_str(), 0644), 0);
  RunResult refused = pack_in(dir.path(), {"out.run", "in"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "ruvedi-pack: in/odd [1]* is a FIFO; only regular files, folders and symbolic links can "
            "be packed\nruvedi-pack: --exclude './in/odd \\[1]\\*' leaves it out\n");
  // What the shell hands over for './in/odd \[1]\*'.
  RunResult packed = pack_in(dir.path(), {"-v", "--exclude", "./in/odd \\[1]\\*", "out.run", "in"});
  EXPECT_EQ(packed.exit_code, 0) << packed.err;
  EXPECT_EQ(packed_names(packed.out), (std::vector<std::string>{"in", "in/a", "in/b", "in/c", "in/d"}));
}

}  // namespace
}  // namespace ruvedi::test
