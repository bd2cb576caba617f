// The progress bar and the per-entry lines (see progress.h).
#include "pack/output/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace ruvedi::pack {

namespace {

constexpr int kBarCells = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr size_t kMinColumns = 40;

size_t terminal_columns() {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= kMinColumns) return size.ws_col;
  return 80;
}

// Whether byte starts a character in UTF-8 (is not a continuation byte).
bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

size_t characters_in(std::string_view text) {
  size_t count = 0;
  for (char byte : text) count += starts_character(byte);
  return count;
}

// name in at most room characters: "..." and its end when it is too long,
// since the end (the file's own name) says the most. A name may hold any
// byte; a control character would move the cursor or worse, so it shows as '?'.
std::string fitted_name(std::string_view name, size_t room) {
  std::string shown;
  for (char byte : name) {
    auto code = static_cast<unsigned char>(byte);
    shown += code < 0x20 || code == 0x7F ? '?' : byte;
  }
  size_t length = characters_in(shown);
  if (length <= room) return shown;
  if (room <= 3) return std::string(room, '.');
  size_t drop = length - (room - 3);
  size_t at = 0;
  for (; drop > 0; ++at) drop -= starts_character(shown[at]);
  while (at < shown.size() && !starts_character(shown[at])) ++at;
  return "..." + shown.substr(at);
}

}  // namespace

std::string progress_line(uint64_t done_bytes, uint64_t total_bytes,
                          std::optional<double> bytes_per_second, std::string_view name,
                          size_t columns) {
  // The total may be passed when files grow while they are packed.
  uint64_t done = std::min(done_bytes, total_bytes);
  int percent = total_bytes == 0 ? 100 : static_cast<int>(done * 100 / total_bytes);
  int filled = percent * kBarCells / 100;
  std::string line = "[";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(kBarCells - filled), '.');

  char numbers[80];
  std::string rate = "    -";
  if (bytes_per_second) {
    char text[32];
    std::snprintf(text, sizeof text, "%5.1f", *bytes_per_second / 1e6);
    rate = text;
  }
  std::snprintf(numbers, sizeof numbers, "] %3d%%  %s MB/s  %8s left  ", percent, rate.c_str(),
                time_left_text(total_bytes - done, bytes_per_second).c_str());
  line += numbers;

  size_t width = std::max(columns, kMinColumns) - 1;
  if (line.size() >= width) return line.substr(0, width);
  return line + fitted_name(name, width - line.size());
}

ProgressBar::ProgressBar(uint64_t total_bytes, bool enabled)
    : total_(total_bytes), enabled_(enabled) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::update(uint64_t done_bytes, std::string_view name) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  // Also after print_line() has cleared the bar: with -v and many small
  // files, redrawing after every line would flicker.
  if (drawn_ && now - last_draw_ < kRedrawInterval) return;
  drawn_ = true;
  last_draw_ = now;
  rate_.add(now, done_bytes);
  std::string line =
      progress_line(done_bytes, total_, rate_.bytes_per_second(), name, terminal_columns());
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void ProgressBar::print_line(const std::string& line) {
  clear();
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ProgressBar::clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace ruvedi::pack
