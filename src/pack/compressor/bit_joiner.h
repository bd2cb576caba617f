// Joining the bit streams of an entry's parts into the entry's one stream.
//
// Each part is compressed on its own into whole blocks, and its stream ends
// wherever its last code ends, seldom on a byte boundary. The decoder reads
// one unbroken stream (bit 7 of each byte first), so the next part's bits must
// follow at once: when `pending` bits of the last byte are still open, every
// byte of the next part is split, its top 8 - pending bits closing the open
// byte and its low pending bits opening the next. Whole bytes go to the sink
// as soon as they are complete, so a large entry is never held whole.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ruvedi::pack {

class BitJoiner {
 public:
  using Sink = std::function<void(std::span<const uint8_t>)>;
  explicit BitJoiner(Sink sink) : sink_(std::move(sink)) {}

  // Appends the first bit_count bits of bytes (most significant bit of each
  // byte first; bits past bit_count are ignored).
  void append(std::span<const uint8_t> bytes, uint64_t bit_count);
  // Pads the open byte with zero bits and sends it. Returns the number of
  // bytes sent in all.
  uint64_t finish();

 private:
  Sink sink_;
  std::vector<uint8_t> buffer_;
  uint8_t open_byte_ = 0;  // its top open_bits_ bits are valid, the rest zero
  int open_bits_ = 0;      // 0..7
  uint64_t sent_ = 0;
};

}  // namespace ruvedi::pack
