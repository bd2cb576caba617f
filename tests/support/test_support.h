// Helpers shared by the tests: temporary folders, files, program files that hold
// an archive, and running the built programs as a user would.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pack/archive_writer.h"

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
  std::optional<uint64_t> file_size_limit;  // RLIMIT_FSIZE, with SIGXFSZ ignored
  bool stdin_from_null = false;             // standard input is /dev/null
};
struct RunResult {
  int exit_code = -1;    // exit status, or 128 + signal
  std::string out;       // standard output, byte for byte
  std::string err;       // standard error
};

RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});
// ruvedi-host with program_file as its own file and args as the command line.
RunResult run_host(const fs::path& program_file, const std::vector<std::string>& args = {},
                   const RunOptions& options = {});

// Paths of the built programs and of the shared conformance vectors.
fs::path host_program();
fs::path stub_program();
fs::path pack_program();
fs::path vectors_dir();

// The banner the program prints first, for a program file of this name.
std::string banner(const std::string& program_name);

}  // namespace ruvedi::test
