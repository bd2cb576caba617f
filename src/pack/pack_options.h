// The packer's command line: ruvedi-pack [options] OUTPUT INPUT...
//
// Options may stand before, between or after the names; "--" ends them, so a
// name that begins with '-' can follow it. Long options take their value as
// the next argument or after '=' (--text=*.md). Short options may share one
// argument (-qv); one that takes a value takes the rest of the argument or the
// next one (-C src, -Csrc), except that a number ends at its last digit, so
// that -m1q is -m1 -q.
//
// -C DIR applies to the INPUTs that follow it: each is read from DIR (a
// relative DIR counts from the folder of the -C before it, if any) and stored
// under the same name as without -C. OUTPUT and the files named by other
// options are always found from the folder the program started in, so the
// parser joins DIR in front of each INPUT and never changes folder.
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
  std::vector<std::string> inputs;       // with the -C folder in front, when one applies
  int method = 1;                        // 0 stores; 1 compresses hardest .. 3 fastest
  unsigned threads = 0;                  // -j/--threads: compressing threads; 0: one per CPU it may use
  std::vector<std::string> text_globs;   // entries stored as text (file type 1)
  std::vector<std::string> exclude_globs;  // entries left out, with everything in them
  std::optional<std::string> comment;    // --comment TEXT
  std::optional<std::string> comment_file;
  std::string password;                  // garbles every file entry when not empty
  std::optional<std::string> password_file;  // --password-file: the password kept off the command line
  std::optional<std::string> stub_path;  // another stub instead of the built-in one
  std::string target;                    // the machine of the built-in stub; empty: this one's
  bool archive_only = false;             // the bare archive, without a stub
  bool allow_case_clashes = false;       // pack names that differ only in case, with a warning
  bool force = false;                    // replace an existing OUTPUT that is not an archive
  // -L/--follow-links: store what symbolic links point to; otherwise a link is
  // stored as a link (docs/format.md, the L record).
  bool follow_links = false;
  // --dos: a plain archive, exactly as before the extension records: no
  // records at all, links followed, files of 4 GiB and more refused.
  bool dos = false;
  std::optional<std::string> run_command;  // --run CMD: run after extraction (the X record)
  bool temporary_folder = false;         // --temp: extract into a new temporary folder, run there
  Verbosity verbosity = Verbosity::kNormal;
  bool show_help = false;
  bool show_version = false;
};

// Parses the arguments after the program name. Throws PackError with the usage
// exit code on a bad option, a missing name, or options that do not go
// together (--temp without --run, --run with --dos); --dos sets follow_links.
// --help and --version return at once with their flag set and nothing else
// checked.
PackOptions parse_pack_options(std::span<const std::string> args);

// The text of --help.
std::string_view pack_help_text();

}  // namespace ruvedi::pack
