// Reading input files (see file_bytes.h), with plain POSIX reads: one open,
// one fstat for the size, reads until the end (the file may have grown since
// the fstat, so the whole-file reader checks the limit as it reads).
//
// An entry's file was a regular file when the walk looked, but anyone may put
// a FIFO or a device at its name since: opening a FIFO for reading waits for
// a writer, forever. So it is opened without waiting (O_NONBLOCK, which a
// regular file ignores), checked through the descriptor, where no swap can
// slip in between, and only then read, in blocking mode again.
#include "pack/input/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pack/pack_error.h"

namespace ruvedi::pack {

std::string file_kind_name(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return "a regular file";
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFLNK: return "a symbolic link";
    default: return "of an unknown kind";
  }
}

InputFile::InputFile(const std::string& path, FileKind kind) : path_(path) {
  const bool regular_only = kind == FileKind::kRegular;
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regular_only ? O_NONBLOCK : 0));
  if (fd_ < 0) fail_with_errno("cannot read " + path);
  struct stat st;
  auto fail = [&](const std::string& message) {
    int error = errno;
    close(fd_);
    errno = error;
    if (message.empty()) fail_with_errno("cannot read " + path);
    throw PackError("cannot read " + path + ": " + message);
  };
  if (fstat(fd_, &st) != 0) fail("");
  if (S_ISDIR(st.st_mode)) fail("it is a folder");
  if (regular_only) {
    if (!S_ISREG(st.st_mode)) fail("it is now " + file_kind_name(st.st_mode) + ", no longer a regular file");
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) fail("");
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

InputFile::Status InputFile::status() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) fail_with_errno("cannot read " + path_);
  return {static_cast<uint64_t>(st.st_size), st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec)};
}

void InputFile::seek(uint64_t offset) {
  if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) fail_with_errno("cannot read " + path_);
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
