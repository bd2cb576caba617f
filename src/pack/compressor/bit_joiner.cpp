// Joining parts' bit streams (see bit_joiner.h). The loop below runs once per
// byte of compressed output; with no open bits the part's bytes pass as they are.
#include "pack/compressor/bit_joiner.h"

namespace ruvedi::pack {

void BitJoiner::append(std::span<const uint8_t> bytes, uint64_t bit_count) {
  const size_t whole = static_cast<size_t>(bit_count / 8);
  const int tail_bits = static_cast<int>(bit_count % 8);
  buffer_.clear();
  if (open_bits_ == 0) {
    buffer_.assign(bytes.begin(), bytes.begin() + static_cast<long>(whole));
  } else {
    buffer_.resize(whole);
    // Invariant: open_byte_ holds open_bits_ valid bits at its top; each
    // input byte completes it and leaves its own low open_bits_ bits open.
    const int shift = open_bits_;
    uint8_t open = open_byte_;
    for (size_t i = 0; i < whole; ++i) {
      const uint8_t byte = bytes[i];
      buffer_[i] = static_cast<uint8_t>(open | (byte >> shift));
      open = static_cast<uint8_t>(byte << (8 - shift));
    }
    open_byte_ = open;
  }
  if (tail_bits > 0) {
    // The part's last, partial byte: its top tail_bits bits are valid.
    const uint8_t tail = static_cast<uint8_t>(bytes[whole] & (0xFF00 >> tail_bits));
    const int total = open_bits_ + tail_bits;
    if (total >= 8) {
      buffer_.push_back(static_cast<uint8_t>(open_byte_ | (tail >> open_bits_)));
      open_byte_ = static_cast<uint8_t>(tail << (8 - open_bits_));
      open_bits_ = total - 8;
    } else {
      open_byte_ = static_cast<uint8_t>(open_byte_ | (tail >> open_bits_));
      open_bits_ = total;
    }
  }
  if (!buffer_.empty()) {
    sink_(buffer_);
    sent_ += buffer_.size();
  }
}

uint64_t BitJoiner::finish() {
  if (open_bits_ > 0) {
    const uint8_t last[1] = {open_byte_};
    sink_(last);
    ++sent_;
  }
  open_bits_ = 0;
  open_byte_ = 0;
  return sent_;
}

}  // namespace ruvedi::pack
