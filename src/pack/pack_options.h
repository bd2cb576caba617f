// The packer's command line: ruvedi-pack [options] OUTPUT INPUT...
//
// Options may stand before, between or after the names; "--" ends them, so a
// name that begins with '-' can follow it. Long options take their value as
// the next argument or after '=' (--text=*.md); -m and -j take it attached or
// as the next argument (-m0, -m 0, -j4, -j 4).
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruvedi::pack {

inline constexpr std::string_view kPackVersion = "1.0.0";

enum class Verbosity { kQuiet, kNormal, kVerbose };

struct PackOptions {
  std::string output;
  std::vector<std::string> inputs;
  int method = 1;                        // 0 stores; 1 compresses hardest .. 3 fastest
  unsigned threads = 0;                  // -j/--threads: compressing threads; 0: one per online CPU
  std::vector<std::string> text_globs;   // entries stored as text (file type 1)
  std::optional<std::string> comment;    // --comment TEXT
  std::optional<std::string> comment_file;
  std::string password;                  // garbles every file entry when not empty
  std::optional<std::string> password_file;  // --password-file: the password kept off the command line
  std::optional<std::string> stub_path;  // another stub instead of the built-in one
  bool archive_only = false;             // the bare archive, without a stub
  bool allow_case_clashes = false;       // pack names that differ only in case, with a warning
  Verbosity verbosity = Verbosity::kNormal;
  bool show_help = false;
  bool show_version = false;
};

// Parses the arguments after the program name. Throws PackError with the usage
// exit code on a bad option or a missing name; --help and --version return at
// once with their flag set and nothing else checked.
PackOptions parse_pack_options(std::span<const std::string> args);

// The text of --help.
std::string_view pack_help_text();

}  // namespace ruvedi::pack
