// Turning a failed system call into the packer's error (see pack_error.h).
#include "pack/pack_error.h"

#include <cerrno>
#include <cstring>

namespace ruvedi::pack {

void fail_with_errno(const std::string& what) {
  throw PackError(what + ": " + std::strerror(errno));
}

}  // namespace ruvedi::pack
