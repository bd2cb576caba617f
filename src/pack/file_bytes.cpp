// Reading input files (see file_bytes.h), with plain POSIX reads: one open,
// one fstat for the size, reads until the end (the file may have grown since
// the fstat, so the whole-file reader checks the limit as it reads).
#include "pack/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pack/pack_error.h"

namespace ruvedi::pack {

InputFile::InputFile(const std::string& path) : path_(path) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) fail_with_errno("cannot read " + path);
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    int error = errno;
    close(fd_);
    errno = error;
    fail_with_errno("cannot read " + path);
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd_);
    throw PackError("cannot read " + path + ": it is a folder");
  }
  size_ = static_cast<uint64_t>(st.st_size);
}

InputFile::~InputFile() { close(fd_); }

size_t InputFile::read(uint8_t* into, size_t count) {
  size_t filled = 0;
  while (filled < count) {
    ssize_t got = ::read(fd_, into + filled, count - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail_with_errno("cannot read " + path_);
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  return filled;
}

std::vector<uint8_t> read_file_bytes(const std::string& path, uint64_t limit,
                                     const std::string& too_large_message) {
  InputFile file(path);
  if (file.size_when_opened() > limit) throw PackError(too_large_message);
  // One byte more than the size, to see the end without another round.
  std::vector<uint8_t> bytes(static_cast<size_t>(file.size_when_opened()) + 1);
  size_t filled = 0;
  while (true) {
    size_t got = file.read(bytes.data() + filled, bytes.size() - filled);
    filled += got;
    if (filled < bytes.size()) break;
    // Grown since the fstat, or a file that reports no size: read on in steps.
    if (filled > limit) throw PackError(too_large_message);
    bytes.resize(bytes.size() + 65536);
  }
  bytes.resize(filled);
  if (bytes.size() > limit) throw PackError(too_large_message);
  return bytes;
}

}  // namespace ruvedi::pack
