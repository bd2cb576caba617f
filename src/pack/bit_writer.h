// Bit output for compressed entry data: values are appended most significant
// bit first, and bytes fill from bit 7 down to bit 0, the order in which the
// decoder's 16-bit look-ahead takes them. The last byte is padded with zero
// bits; nothing follows it, because the decoder supplies zero bytes of its own
// once the stored data is used up.
#pragma once
#include <cstdint>
#include <vector>

namespace ruvedi::pack {

class BitWriter {
 public:
  // Appends the low `count` bits of value (count 0..32), most significant first.
  void put(uint32_t value, int count) {
    // Invariant: pending_count_ < 8 between calls, so 64 bits always suffice.
    pending_ = (pending_ << count) | (value & mask(count));
    pending_count_ += count;
    while (pending_count_ >= 8) {
      pending_count_ -= 8;
      bytes_.push_back(static_cast<uint8_t>(pending_ >> pending_count_));
    }
  }

  // Pads the last partial byte with zero bits and hands over the bytes.
  std::vector<uint8_t> finish();

  uint64_t bit_count() const { return bytes_.size() * 8ull + pending_count_; }

 private:
  static uint64_t mask(int count) { return count >= 64 ? ~0ull : (1ull << count) - 1; }

  std::vector<uint8_t> bytes_;
  uint64_t pending_ = 0;
  int pending_count_ = 0;
};

}  // namespace ruvedi::pack
