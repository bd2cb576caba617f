// Bit output for compressed entry data (see bit_writer.h): the padding of the
// final byte, the only part that is not on the hot path.
#include "pack/bit_writer.h"

#include <utility>

namespace ruvedi::pack {

std::vector<uint8_t> BitWriter::finish() {
  if (pending_count_ > 0) put(0, 8 - pending_count_);
  pending_ = 0;
  return std::move(bytes_);
}

}  // namespace ruvedi::pack
