// Reading a whole file (see file_bytes.h), with plain POSIX reads: one open,
// one fstat to size the buffer, reads until the end (the file may have grown
// since the fstat, and is checked against the limit as it is read).
#include "pack/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pack/pack_error.h"

namespace ruvedi::pack {

namespace {

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() { close(fd_); }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

}  // namespace

std::vector<uint8_t> read_file_bytes(const std::string& path, uint64_t limit,
                                     const std::string& too_large_message) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail_with_errno("cannot read " + path);
  FdCloser closer(fd);

  struct stat st;
  if (fstat(fd, &st) != 0) fail_with_errno("cannot read " + path);
  if (S_ISDIR(st.st_mode)) throw PackError("cannot read " + path + ": it is a folder");
  if (static_cast<uint64_t>(st.st_size) > limit) throw PackError(too_large_message);

  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t filled = 0;
  while (true) {
    if (filled == bytes.size()) {
      // Grown since the fstat, or a file that reports no size: read on in steps.
      if (bytes.size() > limit) throw PackError(too_large_message);
      bytes.resize(bytes.size() + 65536);
    }
    ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail_with_errno("cannot read " + path);
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  bytes.resize(filled);
  if (bytes.size() > limit) throw PackError(too_large_message);
  return bytes;
}

}  // namespace ruvedi::pack
