// Refusing to replace a file that is not an archive (see output_guard.h).
#include "pack/output/output_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "pack/output/sfx_layout.h"
#include "pack/pack_error.h"

namespace ruvedi::pack {

namespace {

// The first count bytes of path (fewer when the file is shorter).
std::vector<uint8_t> read_head(const std::string& path, size_t count) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    fail_with_errno("cannot read the existing OUTPUT " + path + " to see whether it is an archive");
  std::vector<uint8_t> bytes(count);
  size_t filled = 0;
  while (filled < count) {
    ssize_t got = read(fd, bytes.data() + filled, count - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      close(fd);
      errno = error;
      fail_with_errno("cannot read the existing OUTPUT " + path);
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  close(fd);
  bytes.resize(filled);
  return bytes;
}

}  // namespace

void check_existing_output(const std::string& output, bool force) {
  struct stat st;
  if (stat(output.c_str(), &st) != 0) return;  // nothing there (or a link to nothing)
  if (!S_ISREG(st.st_mode))
    throw PackError("the OUTPUT " + output + " exists and is not a regular file");
  if (force || st.st_size == 0) return;
  std::vector<uint8_t> head = read_head(output, kLocatorReach);
  if (bare_archive_in(head) || locate_archive_in(head)) return;
  throw PackError("the OUTPUT " + output +
                  " exists and is not a self-extracting file or archive (was the OUTPUT name "
                  "left out?); --force replaces it");
}

}  // namespace ruvedi::pack
