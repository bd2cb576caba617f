// The packing speed the progress bar shows, over a moving window.
//
// The rate is measured over the last few seconds rather than since the start,
// so that it follows the work as it changes (a folder of small text files
// packs at another speed than one large binary) and so that the time left,
// computed from it, does not lag behind. Samples come from the progress
// bar's redraws, at most ten a second, so the window holds a few dozen.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace ruvedi::pack {

class TransferRate {
 public:
  using Clock = std::chrono::steady_clock;

  // The rate is taken over about window; none is given before the samples
  // span min_span, since the first moments (reading, starting threads) say
  // little about the rest.
  explicit TransferRate(Clock::duration window = std::chrono::seconds(5),
                        Clock::duration min_span = std::chrono::seconds(1));

  // done_bytes had been finished at when; times must not go backwards.
  void add(Clock::time_point when, uint64_t done_bytes);

  // Bytes per second over the window, or nothing while too little time has
  // passed. Zero when nothing was finished in the window.
  std::optional<double> bytes_per_second() const;

 private:
  struct Sample {
    Clock::time_point when;
    uint64_t done_bytes;
  };
  Clock::duration window_;
  Clock::duration min_span_;
  std::deque<Sample> samples_;
};

// The time it takes to finish remaining_bytes at bytes_per_second, as
// "m:ss" or "h:mm:ss"; "--:--" when it cannot be told (no rate, a rate of
// zero, or more than 99 hours) and something remains.
std::string time_left_text(uint64_t remaining_bytes, std::optional<double> bytes_per_second);

}  // namespace ruvedi::pack
