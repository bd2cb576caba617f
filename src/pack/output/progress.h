// The packer's report while it works: a progress bar on standard error when
// that is a terminal, and with -v one line per entry on standard output.
//
// The bar counts input bytes, not entries, so it moves within a large entry
// as long as the caller reports the bytes finished so far (several times a
// second while parts of an entry are being compressed). It is one line
// redrawn in place ("\r", the line, "\033[K" to clear what a longer line
// left), at most ten times a second, never wider than the terminal:
//   [#########...........]  45%   12.3 MB/s   0:21 left  docs/usage.md
// The rate is taken over the last few seconds (see transfer_rate.h) and the
// time left from the bytes still to do. The bar is cleared before any other
// line is printed, so the two never mix.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pack/output/transfer_rate.h"

namespace ruvedi::pack {

class ProgressBar {
 public:
  // Draws nothing unless enabled (the caller decides: standard error is a
  // terminal and -q was not given).
  ProgressBar(uint64_t total_bytes, bool enabled);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // done_bytes of the total are behind us; name is the entry at hand. Cheap
  // enough to call as often as the caller likes.
  void update(uint64_t done_bytes, std::string_view name);
  // Prints a whole line on standard output, clearing the bar first.
  void print_line(const std::string& line);
  // Removes the bar from the screen.
  void clear();

 private:
  uint64_t total_;
  bool enabled_;
  bool shown_ = false;  // the bar is on the screen
  bool drawn_ = false;  // it has been drawn at least once
  std::chrono::steady_clock::time_point last_draw_{};
  TransferRate rate_;
};

// One state of the bar as text, at most columns - 1 characters wide (so that
// it never wraps), the name shortened from the left when it does not fit and
// its control characters shown as '?'.
std::string progress_line(uint64_t done_bytes, uint64_t total_bytes,
                          std::optional<double> bytes_per_second, std::string_view name,
                          size_t columns);

}  // namespace ruvedi::pack
