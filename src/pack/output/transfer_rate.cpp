// The moving-window rate and the time left (see transfer_rate.h).
#include "pack/output/transfer_rate.h"

#include <cstdio>
#include <string>

namespace ruvedi::pack {

TransferRate::TransferRate(Clock::duration window, Clock::duration min_span)
    : window_(window), min_span_(min_span) {}

void TransferRate::add(Clock::time_point when, uint64_t done_bytes) {
  samples_.push_back({when, done_bytes});
  // Keep one sample at or before the window's start, so the span is the
  // whole window once there is enough history.
  while (samples_.size() > 2 && samples_[1].when <= when - window_) samples_.pop_front();
}

std::optional<double> TransferRate::bytes_per_second() const {
  if (samples_.size() < 2) return std::nullopt;
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  auto span = last.when - first.when;
  if (span < min_span_ || span.count() <= 0) return std::nullopt;
  uint64_t bytes = last.done_bytes >= first.done_bytes ? last.done_bytes - first.done_bytes : 0;
  return static_cast<double>(bytes) / std::chrono::duration<double>(span).count();
}

std::string time_left_text(uint64_t remaining_bytes, std::optional<double> bytes_per_second) {
  constexpr double kMaxSeconds = 99.0 * 3600;
  if (remaining_bytes == 0) return "0:00";
  if (!bytes_per_second || *bytes_per_second <= 0) return "--:--";
  double seconds = static_cast<double>(remaining_bytes) / *bytes_per_second;
  if (seconds > kMaxSeconds) return "--:--";
  // Rounded up: "0:00 left" only when nothing is left.
  auto whole = static_cast<unsigned long>(seconds);
  if (static_cast<double>(whole) < seconds) ++whole;
  char text[32];
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%lu:%02lu:%02lu", whole / 3600, whole / 60 % 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%lu:%02lu", whole / 60, whole % 60);
  return text;
}

}  // namespace ruvedi::pack
