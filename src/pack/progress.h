// The packer's report while it works: a progress bar on standard error when
// that is a terminal, and with -v one line per entry on standard output.
//
// The bar is one line redrawn in place ("\r" then the line, "\033[K" to clear
// what a longer line left), at most ten times a second:
//   [#########...........]  45%  docs/usage.md
// It is cleared before any other line is printed, so the two never mix.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace ruvedi::pack {

class ProgressBar {
 public:
  // Draws nothing unless enabled (the caller decides: standard error is a
  // terminal and -q was not given).
  ProgressBar(uint64_t total_bytes, bool enabled);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // done_bytes of the total are behind us; name is the entry at hand.
  void update(uint64_t done_bytes, std::string_view name);
  // Prints a whole line on standard output, clearing the bar first.
  void print_line(const std::string& line);
  // Removes the bar from the screen.
  void clear();

 private:
  void draw(uint64_t done_bytes, std::string_view name);

  uint64_t total_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace ruvedi::pack
