// Bit output for compressed entry data (see bit_writer.h): the bits still
// waiting at the end, and the padding of the final byte, the only part that
// is not on the hot path.
#include "pack/compressor/bit_writer.h"

#include <utility>

namespace ruvedi::pack {

std::vector<uint8_t> BitWriter::finish() {
  bytes_.resize(used_);
  while (pending_count_ >= 8) {
    pending_count_ -= 8;
    bytes_.push_back(static_cast<uint8_t>(pending_ >> pending_count_));
  }
  if (pending_count_ > 0) {
    bytes_.push_back(static_cast<uint8_t>(pending_ << (8 - pending_count_)));
  }
  pending_ = 0;
  pending_count_ = 0;
  used_ = 0;
  return std::move(bytes_);
}

}  // namespace ruvedi::pack
