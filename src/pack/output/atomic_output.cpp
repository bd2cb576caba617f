// The output written through a temporary file (see atomic_output.h).
//
// The signal handler may only make async-signal-safe calls, so the path of the
// temporary in progress is kept in a static buffer it can read: written before
// the flag that arms it is set, disarmed only after the rename, when unlinking
// the old name can no longer hurt.
//
// mkstemp would make the temporary with mode 0600 whatever the umask, so the
// name is drawn here and the file made with O_EXCL and the mode asked for.
#include "pack/output/atomic_output.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "pack/pack_error.h"

namespace ruvedi::pack {

namespace {

char g_temporary_path[PATH_MAX + 32];
volatile sig_atomic_t g_temporary_armed = 0;

// The signals that end the program: each removes the temporary first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void arm(const std::string& path) {
  g_temporary_armed = 0;
  if (path.size() >= sizeof g_temporary_path) return;  // open would have refused so long a path
  std::memcpy(g_temporary_path, path.c_str(), path.size() + 1);
  g_temporary_armed = 1;
}

void disarm() { g_temporary_armed = 0; }

extern "C" void on_fatal_signal(int signal_number) {
  if (g_temporary_armed) unlink(g_temporary_path);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

std::string temporary_name_for(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + base + ".XXXXXX";
}

// Replaces the six X at the end of pattern by random letters and digits and
// makes that file, new, with mode (less the umask); tries other names while
// one is taken. Returns the descriptor, or -1 with errno set.
int create_unique(std::string& pattern, mode_t mode) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const size_t suffix = pattern.size() - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint8_t random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    for (size_t i = 0; i < 6; ++i) pattern[suffix + i] = kLetters[random[i] % (sizeof kLetters - 1)];
    int fd = open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

AtomicOutput::AtomicOutput(const std::string& path, mode_t mode) : path_(path) {
  std::string pattern = temporary_name_for(path);
  // A signal between the file's creation and the arming would leave the
  // file behind (a busy machine can stop the program right there), so the
  // signals wait until the handler knows the name.
  sigset_t fatal_signals, previous_mask;
  sigemptyset(&fatal_signals);
  for (int signal_number : kEndingSignals) sigaddset(&fatal_signals, signal_number);
  pthread_sigmask(SIG_BLOCK, &fatal_signals, &previous_mask);
  int fd = create_unique(pattern, mode);
  int error = errno;
  if (fd >= 0) {
    temp_path_ = pattern;
    arm(temp_path_);
  }
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  errno = error;
  if (fd < 0) fail_with_errno("cannot create " + path);
  file_ = fdopen(fd, "w+b");
  if (file_ == nullptr) {
    int error = errno;
    close(fd);
    discard();
    errno = error;
    fail_with_errno("cannot create " + path);
  }
}

AtomicOutput::~AtomicOutput() {
  if (!committed_) discard();
}

void AtomicOutput::discard() {
  if (file_ != nullptr) fclose(file_);
  file_ = nullptr;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  disarm();
}

void AtomicOutput::write(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  if (fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    fail_with_errno("cannot write " + path_);
  written_ += bytes.size();
}

void AtomicOutput::patch(uint64_t offset, std::span<const uint8_t> bytes) {
  if (fflush(file_) != 0) fail_with_errno("cannot write " + path_);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = pwrite(fileno(file_), bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) fail_with_errno("cannot write " + path_);
    done += static_cast<size_t>(put);
  }
}

void AtomicOutput::truncate(uint64_t size) {
  if (fflush(file_) != 0 || ftruncate(fileno(file_), static_cast<off_t>(size)) != 0 ||
      fseeko(file_, static_cast<off_t>(size), SEEK_SET) != 0)
    fail_with_errno("cannot write " + path_);
  written_ = size;
}

std::vector<uint8_t> AtomicOutput::read_back(size_t count) {
  if (fflush(file_) != 0) fail_with_errno("cannot write " + path_);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(count, written_)));
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = pread(fileno(file_), bytes.data() + filled, bytes.size() - filled,
                        static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) fail_with_errno("cannot read back " + temp_path_);
    filled += static_cast<size_t>(got);
  }
  return bytes;
}

void AtomicOutput::commit() {
  if (fflush(file_) != 0) fail_with_errno("cannot write " + path_);
  FILE* file = file_;
  file_ = nullptr;
  if (fclose(file) != 0) fail_with_errno("cannot write " + path_);
  if (rename(temp_path_.c_str(), path_.c_str()) != 0) fail_with_errno("cannot create " + path_);
  committed_ = true;
  disarm();
}

void remove_temporary_on_signals() {
  // Past a file-size limit the write fails with EFBIG instead of killing the
  // program, and the error path removes the temporary.
  std::signal(SIGXFSZ, SIG_IGN);
  for (int signal_number : kEndingSignals) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // started with it ignored: keep it so
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace ruvedi::pack
