// The packer's one kind of failure: a message for the user and the exit code
// that goes with it. Usage errors (a bad option, a missing argument) end with
// 2, every other refusal or failure with 1. main_pack.cpp catches it, prints
// "ruvedi-pack: " and the message on standard error, and removes the
// temporary output file. A refusal of the inputs names every problem, one
// line each: each line is printed with the program's name.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace ruvedi::pack {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

class PackError : public std::runtime_error {
 public:
  explicit PackError(const std::string& message, int exit_code = kExitFailure)
      : std::runtime_error(message), lines_{message}, exit_code_(exit_code) {}
  // Several lines (at least one), joined by line feeds in what().
  explicit PackError(const std::vector<std::string>& lines, int exit_code = kExitFailure)
      : std::runtime_error(joined(lines)), lines_(lines), exit_code_(exit_code) {}
  int exit_code() const { return exit_code_; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  static std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
  }

  std::vector<std::string> lines_;
  int exit_code_;
};

// "what: reason" where reason is the text of errno as it stands.
[[noreturn]] void fail_with_errno(const std::string& what);

}  // namespace ruvedi::pack
