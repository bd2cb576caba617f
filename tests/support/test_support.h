// Helpers shared by the tests: temporary folders, files, program files that hold
// an archive, and running the built programs as a user would.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pack/output/archive_writer.h"

namespace ruvedi::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

std::vector<uint8_t> bytes_of(std::string_view text);
void write_file(const fs::path& path, std::span<const uint8_t> bytes);
void write_file(const fs::path& path, std::string_view text);
std::vector<uint8_t> read_file(const fs::path& path);
std::string read_text(const fs::path& path);

// A program file as a self-extracting file holds it: filler bytes up to offset,
// then the archive.
std::vector<uint8_t> program_file_with(std::span<const uint8_t> archive, size_t offset = 14000,
                                       uint8_t filler = 0);

// A self-extracting file as ruvedi-pack lays it out (pack/output/sfx_layout.h): the
// stub, then the archive after it (zeros up to offset 14000 when the stub is
// shorter), or its main header in the stub's region when the stub has one.
std::vector<uint8_t> self_extracting_file(std::span<const uint8_t> stub, std::span<const uint8_t> archive);

// A small archive builder for fixtures: a main header, entries, the end marker.
struct FixtureEntry {
  pack::HeaderFields header;  // name, type, dates...; sizes and CRC are filled in
  std::vector<uint8_t> data;  // original bytes
  bool compress = false;      // compressed with the packer's compressor, else stored
  std::string password;       // garbled when not empty
};
std::vector<uint8_t> build_archive(const pack::HeaderFields& main_header,
                                   const std::vector<FixtureEntry>& entries);
// The default main header: type 2, a fixed date, the given comment.
pack::HeaderFields main_header(std::string comment = {});
// A file entry header for an MS-DOS stored name such as "SUB\\A.TXT" (given with '\'
// or '/'; written with '/' and flag 0x10, name_offset at the short name).
pack::HeaderFields file_header(const std::string& name, uint32_t timestamp = 0x1AAA5291);

struct RunOptions {
  std::string stdin_text;                   // fed to standard input, then end of input
  std::optional<fs::path> cwd;              // working directory
  bool as_nobody = false;                   // run as the unprivileged user nobody
  std::optional<unsigned> umask;            // the file mode creation mask, else the test's own
  // RLIMIT_FSIZE. SIGXFSZ keeps its default action (the end of the program),
  // as in a user's shell: the program must ignore it itself.
  std::optional<uint64_t> file_size_limit;
  // Signals ignored when the program starts, as nohup or a shell's trap ''
  // leaves them (everything else starts with its default action).
  std::vector<int> ignored_signals;
  bool stdin_from_null = false;             // standard input is /dev/null
  // Standard input is a pseudo-terminal: with line editing (stdin_text is typed
  // into it, then the end-of-file character), or in raw mode (ICANON off).
  bool stdin_terminal = false;
  bool stdin_raw_terminal = false;
  int timeout_seconds = 60;                 // then the program is killed (exit code 137)
  // The file executed, when argv[0] is to be something else (a bare name, say).
  std::optional<fs::path> program_file;
  // Replaces the environment ("NAME=value" each).
  std::optional<std::vector<std::string>> environment;
  // Runs inside this folder as the root (chroot; needs root), in a mount
  // namespace of its own, where /proc is mounted only when asked for.
  std::optional<fs::path> root;
  bool mount_proc = false;
};
struct RunResult {
  int exit_code = -1;    // exit status, or 128 + signal
  int signal = 0;        // the signal that ended the program; 0 when it exited
  std::string out;       // standard output, byte for byte
  std::string err;       // standard error
  uint64_t peak_memory_kib = 0;  // the largest resident set the program reached
};

RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});

// A program started in the background, for tests that act while it runs (a
// signal while it waits at a question). Standard input stays open until finish.
class RunningProgram {
 public:
  explicit RunningProgram(const std::vector<std::string>& argv, const RunOptions& options = {});
  ~RunningProgram();  // kills and reaps a program that is still running
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  int pid() const { return pid_; }
  // Queues text for standard input.
  void send_input(std::string_view text);
  // Reads output until standard output holds text; false after timeout_ms or
  // when the program ends first.
  bool wait_for_output(std::string_view text, int timeout_ms = 20000);
  const std::string& output_so_far() const { return result_.out; }
  void send_signal(int signal_number);
  // Closes the reading end of standard output, as a reader that has had enough
  // (head) does: the program's next write fails (EPIPE, SIGPIPE).
  void close_output();
  // Ends standard input (unless end_input is false: then it stays open until
  // the program has gone), reads both outputs to their end and waits for the exit.
  RunResult finish(bool end_input = true);

 private:
  bool pump(int timeout_ms);  // one round of poll; false when nothing is left to do
  void close_input();
  int pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  bool terminal_ = false;       // stdin_fd_ is the master side of a pseudo-terminal
  bool input_closing_ = false;  // close (or send end-of-file) once pending is written
  std::string pending_input_;
  bool terminal_eof_sent_ = false;
  bool sent_partial_line_ = false;  // the last text typed did not end its line
  std::chrono::steady_clock::time_point deadline_;
  bool killed_ = false;
  int timeout_seconds_ = 60;
  RunResult result_;
  bool exited_ = false;
};

// ruvedi-host with program_file as its own file and args as the command line.
RunResult run_host(const fs::path& program_file, const std::vector<std::string>& args = {},
                   const RunOptions& options = {});

// The programs that read a fixture's archive: ruvedi-host, which is given the
// program file as its first argument, and the stub itself, the program file
// being the stub with the archive appended, as the packer makes it. The stub
// comes twice: built for the machine that runs the tests (Stub), and for the
// other machine (CrossStub: the aarch64 stub where x86-64 builds), which runs
// under qemu-user. The fault suites run against all of them, so that the
// stubs' own system calls (signals, ppoll, the terminal, writes) are tested too.
// WindowsStub is the stub for 64-bit Windows, run under wine (its own file is
// then shown as wine names it: the drive Z: holds the host's whole tree).
enum class ProgramKind { Host, Stub, CrossStub, WindowsStub };
// "Host", "Stub", "Stub" and the other machine ("StubAarch64"), or
// "StubWindows", for the names of parameterised tests.
std::string kind_name(ProgramKind kind);
// Writes a program file that holds archive, for the given program: filler up to
// offset 14000, then the archive (ruvedi-host); or a self-extracting file of
// the stub and the archive, executable (a stub).
void write_program_file(const fs::path& path, std::span<const uint8_t> archive, ProgramKind kind);
// The command line that runs the program file with args: for the other
// machine's stub, qemu-user first (throws when the build found none).
std::vector<std::string> program_command(ProgramKind kind, const fs::path& program_file,
                                         const std::vector<std::string>& args = {});
RunResult run_program(ProgramKind kind, const fs::path& program_file, const std::vector<std::string>& args = {},
                      const RunOptions& options = {});

// wine, as the build found it (empty when it found none), and the prefix the
// tests run it in: a folder of the build, made by the test run's first use of
// wine (tests/CMakeLists.txt: the Wine fixture) and removed after its last.
fs::path wine_program();
// Sets WINEPREFIX, WINEDEBUG and the like in this process, so that every wine
// it starts uses the tests' prefix quietly.
void prepare_wine_environment();
// A host path as a program run under wine shows it: "Z:" and the absolute
// path with each '/' turned into '\'.
std::string wine_spelling(const fs::path& path);

// The machines with a stub: the one that runs the tests, and the other.
std::string own_machine();    // "x86_64" or "aarch64"
std::string cross_machine();
// The stub of either kind (Stub or CrossStub).
fs::path stub_program(ProgramKind kind);
// The stub of a machine by name ("x86_64", "aarch64").
fs::path stub_program_for(const std::string& machine);
// qemu-user for the other machine, as the build found it; empty when it found none.
fs::path cross_emulator();

// Paths of the built programs and of the conformance vectors (tests/data/vectors).
fs::path host_program();
fs::path stub_program();
fs::path pack_program();
fs::path vectors_dir();

// The entry names that "ruvedi-pack -v" printed, in their order: the end of
// each line but the closing summary.
std::vector<std::string> packed_names(const std::string& verbose_output);

// The banner the program prints first, for a program file of this name.
std::string banner(const std::string& program_name);

// A host path as the program shows it: each '/' turned into '\'.
std::string dos_spelling(const fs::path& path);
// What a run over a fixture made with main_header(comment) prints before its
// entries: the banner, "Processing archive: " with the program file in DOS
// spelling, the archive date and the comment.
std::string run_preamble(const fs::path& program_file, const std::string& comment = {});
// The same for the given program: under wine, its own file shows with Z:.
std::string run_preamble(ProgramKind kind, const fs::path& program_file, const std::string& comment = {});

}  // namespace ruvedi::test
