// Helpers shared by the tests: temporary folders, fixture files and archives,
// and running the built programs as a user would.
//
// Programs run in a child process with their own pipes for standard input,
// output and error. One poll loop feeds standard input and drains both outputs
// at once, so that neither side can block the other whatever the amounts; a
// deadline kills a program that hangs, so a wrong program fails its test
// instead of stopping the whole run. The child drops to the user nobody
// (uid/gid 65534) when asked, because the tests run as root, which no file
// permission stops. A fixture program file is what a self-extracting file is:
// filler bytes (or the stub itself) up to offset 14000 at least, then the
// archive. Signals start with their default action, unless a test asks for
// some to be ignored as a shell would leave them: none is ignored on the
// program's behalf, since how the program meets them is what is tested.
#include "support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/garble.h"
#include "pack/compressor/compressor.h"
#include "pack/output/sfx_layout.h"

namespace ruvedi::test {

namespace {

constexpr uid_t kNobodyUid = 65534;
constexpr gid_t kNobodyGid = 65534;
// A program that prints more than this is stuck in a loop: it is killed.
constexpr size_t kMaxOutputBytes = 64u << 20;
constexpr char kTerminalEndOfFile = 0x04;  // VEOF, Ctrl-D

// 1993-05-12 10:20:30: year 13 << 25 | month 5 << 21 | day 12 << 16 |
// hour 10 << 11 | minute 20 << 5 | 30 / 2.
constexpr uint32_t kMainHeaderTimestamp = 0x1AAC528F;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Runs in the child between fork and exec: only plain system calls here.
[[noreturn]] void exec_child(const std::vector<std::string>& argv, const RunOptions& options,
                             int stdin_fd, int stdout_fd, int stderr_fd) {
  auto die = [](const char* what) {
    const char* reason = std::strerror(errno);
    (void)!write(2, what, std::strlen(what));
    (void)!write(2, ": ", 2);
    (void)!write(2, reason, std::strlen(reason));
    (void)!write(2, "\n", 1);
    _exit(127);
  };
  if (dup2(stdin_fd, 0) < 0 || dup2(stdout_fd, 1) < 0 || dup2(stderr_fd, 2) < 0) die("dup2");
  // The test runner may ignore or block signals; the program starts clean.
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : options.ignored_signals) signal(sig, SIG_IGN);  // kept across exec, as a shell's trap ''
  if (options.file_size_limit) {
    rlimit limit{*options.file_size_limit, *options.file_size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) die("setrlimit");
  }
  if (options.umask) ::umask(static_cast<mode_t>(*options.umask));
  if (options.root) {
    if (unshare(CLONE_NEWNS) != 0) die("unshare");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) die("private mounts");
    if (options.mount_proc && mount("proc", (*options.root / "proc").c_str(), "proc", 0, nullptr) != 0)
      die("mounting /proc");
    if (chroot(options.root->c_str()) != 0 || chdir("/") != 0) die("chroot");
  }
  if (options.cwd && chdir(options.cwd->c_str()) != 0) die("chdir");
  if (options.as_nobody) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobodyGid) != 0 || setuid(kNobodyUid) != 0)
      die("dropping to nobody");
  }
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const char* file = options.program_file ? options.program_file->c_str() : args[0];
  if (options.environment) {
    std::vector<char*> environment;
    for (const auto& variable : *options.environment) environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    execve(file, args.data(), environment.data());
  } else {
    execv(file, args.data());
  }
  die(argv[0].c_str());
  _exit(127);
}

}  // namespace

// ---- Folders and files -------------------------------------------------------

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "ruvedi-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
  // Without links on the way: the stub names its own file as the system
  // resolves it, and tests compare that with paths made from this one.
  path_ = fs::canonical(pattern);
  // Readable by everyone, so a program run as nobody can read its own file
  // here; only root may write.
  chmod(path_.c_str(), 0755);
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<uint8_t> bytes_of(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

void write_file(const fs::path& path, std::span<const uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path.string());
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_file(const fs::path& path, std::string_view text) { write_file(path, bytes_of(text)); }

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const fs::path& path) {
  std::vector<uint8_t> bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

// ---- Fixture archives ---------------------------------------------------------

std::vector<uint8_t> self_extracting_file(std::span<const uint8_t> stub, std::span<const uint8_t> archive) {
  const size_t main_block = pack::header_block_length(archive);
  std::vector<uint8_t> file = pack::sfx_head(stub, archive.first(main_block));
  file.insert(file.end(), archive.begin() + static_cast<std::ptrdiff_t>(main_block), archive.end());
  return file;
}

std::vector<uint8_t> program_file_with(std::span<const uint8_t> archive, size_t offset,
                                       uint8_t filler) {
  std::vector<uint8_t> file(offset, filler);
  file.insert(file.end(), archive.begin(), archive.end());
  return file;
}

std::vector<uint8_t> build_archive(const pack::HeaderFields& main_header,
                                   const std::vector<FixtureEntry>& entries) {
  std::vector<uint8_t> out;
  pack::ArchiveWriter writer(out);
  writer.write_main_header(main_header);
  for (const FixtureEntry& entry : entries) {
    if (!entry.compress) {
      writer.write_stored_entry(entry.header, entry.data, entry.password);
      continue;
    }
    pack::HeaderFields h = entry.header;
    std::vector<uint8_t> packed = pack::compress(entry.data);
    if (h.method == format::kMethodStored) h.method = 1;
    h.compressed_size = static_cast<uint32_t>(packed.size());
    h.original_size = static_cast<uint32_t>(entry.data.size());
    h.file_crc = crc32_of(entry.data);
    if (!entry.password.empty()) {
      h.flags |= format::kFlagGarbled;
      garble(packed, entry.password.c_str(), h.garble_modifier);
    }
    writer.write_file_header(h);
    writer.write_data(packed);
  }
  writer.write_end_marker();
  return out;
}

pack::HeaderFields main_header(std::string comment) {
  pack::HeaderFields h;
  h.file_type = format::kTypeMainHeader;
  h.timestamp = kMainHeaderTimestamp;
  h.file_mode = 0;
  h.name = "FIXTURE.RUN";
  h.comment = std::move(comment);
  return h;
}

pack::HeaderFields file_header(const std::string& name, uint32_t timestamp) {
  pack::HeaderFields h;
  h.file_type = format::kTypeBinary;
  h.timestamp = timestamp;
  h.flags = format::kFlagSlashSeparators;
  h.name = name;
  for (char& c : h.name) {
    if (c == '\\') c = '/';
  }
  size_t slash = h.name.rfind('/');
  h.name_offset = slash == std::string::npos ? 0 : static_cast<uint16_t>(slash + 1);
  return h;
}

// ---- Running programs ---------------------------------------------------------

RunningProgram::RunningProgram(const std::vector<std::string>& argv, const RunOptions& options)
    : terminal_(options.stdin_terminal || options.stdin_raw_terminal),
      pending_input_(options.stdin_text),
      timeout_seconds_(options.timeout_seconds) {
  // A program that stops reading its input must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);

  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) fail("pipe");
  if (pipe2(err_pipe, O_CLOEXEC) != 0) fail("pipe");
  int child_stdin = -1;
  if (terminal_) {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) fail("openpty");
    termios mode{};
    tcgetattr(slave, &mode);
    if (options.stdin_raw_terminal) {
      cfmakeraw(&mode);
    } else {
      mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // nothing comes back to read
    }
    tcsetattr(slave, TCSANOW, &mode);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    stdin_fd_ = master;
    child_stdin = slave;
  } else if (options.stdin_from_null) {
    child_stdin = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (child_stdin < 0) fail("/dev/null");
    input_closing_ = true;
    pending_input_.clear();
  } else {
    int in_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0) fail("pipe");
    stdin_fd_ = in_pipe[1];
    child_stdin = in_pipe[0];
  }

  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) exec_child(argv, options, child_stdin, out_pipe[1], err_pipe[1]);

  close(child_stdin);
  close(out_pipe[1]);
  close(err_pipe[1]);
  stdout_fd_ = out_pipe[0];
  stderr_fd_ = err_pipe[0];
  if (stdin_fd_ >= 0) fcntl(stdin_fd_, F_SETFL, fcntl(stdin_fd_, F_GETFL) | O_NONBLOCK);
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds_);
}

RunningProgram::~RunningProgram() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close_fd(stdin_fd_);
  close_fd(stdout_fd_);
  close_fd(stderr_fd_);
}

void RunningProgram::send_input(std::string_view text) { pending_input_.append(text); }

void RunningProgram::send_signal(int signal_number) {
  if (!exited_) kill(pid_, signal_number);
}

void RunningProgram::close_output() { close_fd(stdout_fd_); }

void RunningProgram::close_input() {
  if (stdin_fd_ < 0) return;
  if (!terminal_) {
    close_fd(stdin_fd_);
    return;
  }
  // A terminal ends its input with the end-of-file character at the start of
  // a line (a second one when a partial line must first be delivered). The
  // master stays open until the program has gone: closing it would hang up.
  if (terminal_eof_sent_) return;
  const char eof[2] = {kTerminalEndOfFile, kTerminalEndOfFile};
  (void)!write(stdin_fd_, eof, sent_partial_line_ ? 2 : 1);
  terminal_eof_sent_ = true;
}

bool RunningProgram::pump(int timeout_ms) {
  if (stdout_fd_ < 0 && stderr_fd_ < 0) return false;
  if (!killed_ && std::chrono::steady_clock::now() > deadline_) {
    kill(pid_, SIGKILL);
    killed_ = true;
  }
  pollfd fds[3];
  int count = 0;
  int in_index = -1;
  bool want_input = stdin_fd_ >= 0 && !terminal_eof_sent_ && !pending_input_.empty();
  if (want_input) {
    in_index = count;
    fds[count++] = {stdin_fd_, POLLOUT, 0};
  }
  int out_index = -1;
  int err_index = -1;
  if (stdout_fd_ >= 0) {
    out_index = count;
    fds[count++] = {stdout_fd_, POLLIN, 0};
  }
  if (stderr_fd_ >= 0) {
    err_index = count;
    fds[count++] = {stderr_fd_, POLLIN, 0};
  }
  int ready = poll(fds, static_cast<nfds_t>(count), timeout_ms);
  if (ready < 0 && errno != EINTR) fail("poll");
  if (ready <= 0) return true;

  if (in_index >= 0 && fds[in_index].revents != 0) {
    ssize_t n = write(stdin_fd_, pending_input_.data(), pending_input_.size());
    if (n > 0) {
      if (terminal_) sent_partial_line_ = pending_input_[static_cast<size_t>(n) - 1] != '\n';
      pending_input_.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      pending_input_.clear();  // the program has closed its input
      if (!terminal_) close_fd(stdin_fd_);
    }
  }
  if (input_closing_ && pending_input_.empty()) close_input();

  auto drain = [&](int index, int& fd, std::string& into) {
    if (index < 0 || fds[index].revents == 0) return;
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      if (into.size() > kMaxOutputBytes && !killed_) {
        kill(pid_, SIGKILL);
        killed_ = true;
      }
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      close_fd(fd);
    }
  };
  drain(out_index, stdout_fd_, result_.out);
  drain(err_index, stderr_fd_, result_.err);
  return true;
}

bool RunningProgram::wait_for_output(std::string_view text, int timeout_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (result_.out.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!pump(static_cast<int>(std::min<int64_t>(left.count(), 100)))) return false;
  }
  return true;
}

RunResult RunningProgram::finish(bool end_input) {
  if (end_input) {
    input_closing_ = true;
    if (pending_input_.empty()) close_input();
  }
  while (pump(100)) {
  }
  int status = 0;
  if (!exited_) {
    struct rusage usage {};
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result_.peak_memory_kib = static_cast<uint64_t>(usage.ru_maxrss);
    exited_ = true;
    if (WIFEXITED(status)) {
      result_.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result_.exit_code = 128 + WTERMSIG(status);
      result_.signal = WTERMSIG(status);
    }
  }
  close_fd(stdin_fd_);
  return result_;
}

RunResult run(const std::vector<std::string>& argv, const RunOptions& options) {
  RunningProgram program(argv, options);
  return program.finish();
}

RunResult run_host(const fs::path& program_file, const std::vector<std::string>& args,
                   const RunOptions& options) {
  std::vector<std::string> argv{host_program().string(), program_file.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, options);
}

std::string kind_name(ProgramKind kind) {
  if (kind == ProgramKind::Host) return "Host";
  if (kind == ProgramKind::Stub) return "Stub";
  if (kind == ProgramKind::WindowsStub) return "StubWindows";
  std::string machine = cross_machine();
  machine[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(machine[0])));
  return "Stub" + machine;
}

void write_program_file(const fs::path& path, std::span<const uint8_t> archive, ProgramKind kind) {
  if (kind == ProgramKind::Host) {
    write_file(path, program_file_with(archive));
    return;
  }
  write_file(path, self_extracting_file(read_file(stub_program(kind)), archive));
  fs::permissions(path, fs::perms(0755));
}

std::vector<std::string> program_command(ProgramKind kind, const fs::path& program_file,
                                         const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  if (kind == ProgramKind::Host) argv.push_back(host_program().string());
  if (kind == ProgramKind::WindowsStub) {
    if (wine_program().empty())
      throw std::runtime_error("the Windows stub runs under wine, which the build did not find "
                               "(scripts/setup.sh installs it)");
    prepare_wine_environment();
    argv.push_back(wine_program().string());
  }
  if (kind == ProgramKind::CrossStub) {
    if (cross_emulator().empty())
      throw std::runtime_error("the " + cross_machine() + " stub runs under qemu-" + cross_machine() +
                               ", which the build did not find (scripts/setup.sh installs it)");
    argv.push_back(cross_emulator().string());
  }
  argv.push_back(program_file.string());
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

RunResult run_program(ProgramKind kind, const fs::path& program_file, const std::vector<std::string>& args,
                      const RunOptions& options) {
  return run(program_command(kind, program_file, args), options);
}

std::string own_machine() { return RUVEDI_OWN_MACHINE; }
std::string cross_machine() { return RUVEDI_CROSS_MACHINE; }
fs::path stub_program(ProgramKind kind) {
  if (kind == ProgramKind::WindowsStub) return RUVEDI_WINDOWS_STUB_PATH;
  return kind == ProgramKind::CrossStub ? RUVEDI_CROSS_STUB_PATH : stub_program();
}
fs::path stub_program_for(const std::string& machine) {
  if (machine == "windows") return stub_program(ProgramKind::WindowsStub);
  return stub_program(machine == own_machine() ? ProgramKind::Stub : ProgramKind::CrossStub);
}
fs::path cross_emulator() { return RUVEDI_CROSS_EMULATOR; }

fs::path wine_program() { return RUVEDI_WINE; }

void prepare_wine_environment() {
  // No debugging messages on standard error; no window system; none of the
  // add-ons a new prefix would offer to install.
  setenv("WINEPREFIX", RUVEDI_WINE_PREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  // The code pages of the C locale (OEM 437), and names in UTF-8 on the
  // host, whatever the locale the tests run in.
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
}

std::string wine_spelling(const fs::path& path) { return "Z:" + dos_spelling(fs::absolute(path)); }

fs::path host_program() { return RUVEDI_HOST_PATH; }
fs::path stub_program() { return RUVEDI_STUB_PATH; }
fs::path pack_program() { return RUVEDI_PACK_PATH; }
fs::path vectors_dir() { return RUVEDI_VECTORS_DIR; }

std::vector<std::string> packed_names(const std::string& verbose_output) {
  // "stored       1000 ->       1000  100.0%  NAME": the name follows the
  // first double space after the percentage's column.
  constexpr size_t kNameSearchFrom = 37;
  std::vector<std::string> names;
  size_t at = 0;
  for (size_t end; (end = verbose_output.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = verbose_output.substr(at, end - at);
    if (!line.ends_with(" bytes")) names.push_back(line.substr(line.find("  ", kNameSearchFrom) + 2));
  }
  return names;
}

std::string banner(const std::string& program_name) {
  return "RUVEDI 2.41a - VEK Archive Self-Extractor. " + program_name + " -? for help.\n" +
         "Lists, tests and extracts the files of the archive stored in this program.\n" + "\n";
}

std::string dos_spelling(const fs::path& path) {
  std::string text = path.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string run_preamble(const fs::path& program_file, const std::string& comment) {
  return banner(program_file.filename().string()) + "Processing archive: " +
         dos_spelling(program_file) + "\n" + "Archive date      : 1993-05-12 10:20:30\n" + comment;
}

std::string run_preamble(ProgramKind kind, const fs::path& program_file, const std::string& comment) {
  if (kind != ProgramKind::WindowsStub) return run_preamble(program_file, comment);
  return banner(program_file.filename().string()) + "Processing archive: " + wine_spelling(program_file) + "\n" +
         "Archive date      : 1993-05-12 10:20:30\n" + comment;
}

}  // namespace ruvedi::test
