// The progress bar and the per-entry lines (see progress.h).
#include "pack/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace ruvedi::pack {

namespace {

constexpr int kBarCells = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

int terminal_columns() {
  struct winsize size {};
  // The reported width is used only when the query succeeds and gives at least 40 columns; a pipe,
  // a failed query or a narrower terminal falls back to 80.
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40) return size.ws_col;
  return 80;
}

}  // namespace

ProgressBar::ProgressBar(uint64_t total_bytes, bool enabled)
    : total_(total_bytes), enabled_(enabled) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::update(uint64_t done_bytes, std::string_view name) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  // Only redraws are throttled: while nothing is shown (the first call, or right after clear()),
  // the bar is drawn at once.
  if (shown_ && now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  draw(done_bytes, name);
}

void ProgressBar::draw(uint64_t done_bytes, std::string_view name) {
  // For example, 450 of 1000 bytes gives 45 per cent and 45 * 20 / 100 = 9 filled cells; a total
  // of 0 shows 100.
  int percent = total_ == 0 ? 100 : static_cast<int>(done_bytes * 100 / total_);
  int filled = percent * kBarCells / 100;
  std::string line = "[";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(kBarCells - filled), '.');
  char tail[16];
  std::snprintf(tail, sizeof tail, "] %3d%%  ", percent);
  line += tail;
  // Keep the line shorter than the terminal, so it never wraps.
  size_t room = static_cast<size_t>(terminal_columns() - 1);
  // The name fills only what the bar leaves of that room and is dropped when none is left.
  if (line.size() < room) line.append(name.substr(0, room - line.size()));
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
  // Nothing is written unless the bar is on screen, so print_line and the destructor are harmless
  // when the bar is disabled.
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace ruvedi::pack
