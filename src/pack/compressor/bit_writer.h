// Bit output for compressed entry data: values are appended most significant
// bit first, and bytes fill from bit 7 down to bit 0, the order in which the
// decoder's 16-bit look-ahead takes them. The last byte is padded with zero
// bits; nothing follows it, because the decoder supplies zero bytes of its own
// once the stored data is used up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvedi::pack {

class BitWriter {
 public:
  // Appends the low `count` bits of value (count 0..32), most significant first.
  void put(uint32_t value, int count) {
    // Invariant: fewer than 32 bits wait between calls, so 64 bits always
    // suffice; they are the low pending_count_ bits of pending_ (the bits
    // above are stale and never written). They leave 32 at a time, as one
    // word: every symbol of every block passes here.
    pending_ = (pending_ << count) | (value & mask(count));
    pending_count_ += count;
    if (pending_count_ >= 32) {
      pending_count_ -= 32;
      const uint32_t word = static_cast<uint32_t>(pending_ >> pending_count_);
      if (used_ + 4 > bytes_.size()) bytes_.resize(bytes_.size() * 2 + 64);
      uint8_t* out = bytes_.data() + used_;
      out[0] = static_cast<uint8_t>(word >> 24);
      out[1] = static_cast<uint8_t>(word >> 16);
      out[2] = static_cast<uint8_t>(word >> 8);
      out[3] = static_cast<uint8_t>(word);
      used_ += 4;
    }
  }

  // Pads the last partial byte with zero bits and hands over the bytes.
  std::vector<uint8_t> finish();

  uint64_t bit_count() const { return used_ * 8ull + static_cast<unsigned>(pending_count_); }

 private:
  static uint64_t mask(int count) { return count >= 64 ? ~0ull : (1ull << count) - 1; }

  std::vector<uint8_t> bytes_;  // the first used_ of them are written
  size_t used_ = 0;
  uint64_t pending_ = 0;
  int pending_count_ = 0;
};

}  // namespace ruvedi::pack
