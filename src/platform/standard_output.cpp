// Standard output as one static buffer in front of descriptor 1. The quiet
// switch sends descriptor 1 to the null device and back: the original is kept
// by dup, and the buffer is emptied before each switch so that no text lands
// on the wrong side.
#include "platform/standard_output.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

constexpr int kStandardOutput = 1;
char buffer[4096];
size_t buffered;
int is_terminal = -1;  // unknown until asked
int saved_stdout = -1;
bool write_failed;

}  // namespace

void flush_standard_output() {
  size_t done = 0;
  while (done < buffered) {
    long written = sys::write(kStandardOutput, buffer + done, buffered - done);
    if (written == -EINTR) continue;
    if (written <= 0) {
      // Nowhere to go (a full disk, a closed descriptor): the text is
      // dropped, the run goes on, and its exit code says so.
      write_failed = true;
      break;
    }
    done += static_cast<size_t>(written);
  }
  buffered = 0;
}

bool standard_output_failed() { return write_failed; }

bool standard_output_is_terminal() {
  if (is_terminal < 0) {
    uint32_t modes;
    is_terminal = sys::terminal_local_modes(kStandardOutput, &modes) == 0 ? 1 : 0;
  }
  return is_terminal != 0;
}

void output_char(char c) {
  if (buffered == sizeof buffer) flush_standard_output();
  buffer[buffered++] = c;
  if (c == '\n' && standard_output_is_terminal()) flush_standard_output();
}

void output_bytes(const char* bytes, size_t count) {
  while (count--) output_char(*bytes++);
}

void stdout_to_null() {
  flush_standard_output();
  saved_stdout = sys::duplicate(kStandardOutput);
  int null_device = sys::open("/dev/null", O_WRONLY, 0);
  if (null_device < 0) return;
  sys::duplicate_to(null_device, kStandardOutput);
  sys::close(null_device);
  is_terminal = -1;
}

void stdout_to_console() {
  if (saved_stdout < 0) return;
  flush_standard_output();
  sys::duplicate_to(saved_stdout, kStandardOutput);
  sys::close(saved_stdout);
  saved_stdout = -1;
  is_terminal = -1;
}

}  // namespace ruvedi::platform
