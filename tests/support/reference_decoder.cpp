// A plain reference decoder of compressed entry data (see reference_decoder.h).
//
// Stream: bits from bit 7 to bit 0 of each byte, values most significant bit
// first. Blocks of: a 16-bit symbol count; the pre-code (19 symbols); the
// literal/length code (510 symbols, lengths coded with the pre-code); the
// position code (17 symbols); then the symbols. Every failure leaves through
// fail(), which records the first reason and stops all further reading.
#include "support/reference_decoder.h"

#include <algorithm>

namespace ruvedi::test {

namespace {

constexpr int kWindowSize = 26624;
constexpr int kMaxLength = 16;

class Decoder {
 public:
  Decoder(std::span<const uint8_t> data, ReferenceResult& result) : data_(data), result_(result) {}

  bool failed() const { return failed_; }

  void fail(const std::string& why) {
    if (!failed_) result_.error = why + " (at bit " + std::to_string(bit_) + ")";
    failed_ = true;
  }

  uint32_t bit() {
    if (failed_) return 0;
    const uint64_t byte = bit_ / 8;
    const uint32_t value = byte < data_.size() ? (data_[byte] >> (7 - bit_ % 8)) & 1u : 0u;
    ++bit_;
    return value;
  }

  uint32_t bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | bit();
    return value;
  }

  uint64_t position() const { return bit_; }

 private:
  std::span<const uint8_t> data_;
  ReferenceResult& result_;
  uint64_t bit_ = 0;
  bool failed_ = false;
};

// A canonical Huffman code: lengths, or one symbol that costs no bits.
// count[L] is the number of codes of length L; sorted lists the symbols by
// length, then by symbol, which is the order their codes are handed out in.
struct Code {
  int single = -1;
  std::vector<int> lengths;
  int longest = 0;
  int count[kMaxLength + 1] = {};
  std::vector<int> sorted;
};

// Checks that the lengths form a complete code of lengths 1..16.
bool check_complete(Decoder& in, Code& code, const char* name) {
  uint64_t sum = 0;
  for (int length : code.lengths) {
    if (length > kMaxLength) {
      in.fail(std::string(name) + ": code length above 16");
      return false;
    }
    if (length > 0) sum += uint64_t{1} << (kMaxLength - length);
    code.longest = std::max(code.longest, length);
  }
  if (sum != (uint64_t{1} << kMaxLength)) {
    in.fail(std::string(name) + ": lengths do not form a complete code (sum " +
            std::to_string(sum) + " of 65536)");
    return false;
  }
  for (int length = 1; length <= kMaxLength; ++length) {
    for (size_t s = 0; s < code.lengths.size(); ++s) {
      if (code.lengths[s] == length) {
        ++code.count[length];
        code.sorted.push_back(static_cast<int>(s));
      }
    }
  }
  return true;
}

// Decodes one symbol: read a bit at a time, and at each length see whether
// the code read so far is one of that length's codes. They are consecutive,
// starting at `first`, and belong to the next count[length] symbols of
// `sorted`, from `index` on.
int decode_symbol(Decoder& in, const Code& code) {
  if (code.single >= 0) return code.single;
  uint32_t value = 0;
  uint32_t first = 0;
  size_t index = 0;
  for (int length = 1; length <= kMaxLength; ++length) {
    value = (value << 1) | in.bit();
    const uint32_t count = static_cast<uint32_t>(code.count[length]);
    if (value - first < count) return code.sorted[index + (value - first)];
    index += count;
    first = (first + count) << 1;
  }
  in.fail("no symbol matches the code bits");
  return 0;
}

Code read_small_code(Decoder& in, int symbol_count, int zero_run_index, const char* name,
                     int* count_sent, int* zero_run_sent) {
  Code code;
  const int n = static_cast<int>(in.bits(5));
  if (count_sent) *count_sent = n;
  if (n == 0) {
    code.single = static_cast<int>(in.bits(5));
    if (code.single >= symbol_count) in.fail(std::string(name) + ": single symbol out of range");
    return code;
  }
  if (n > symbol_count) {
    in.fail(std::string(name) + ": count above the symbol count");
    return code;
  }
  code.lengths.assign(static_cast<size_t>(symbol_count), 0);
  int i = 0;
  while (i < n && !in.failed()) {
    int length = static_cast<int>(in.bits(3));
    if (length == 7) {
      while (in.bit() == 1) {
        ++length;
        if (length > kMaxLength) {
          in.fail(std::string(name) + ": length field above 16");
          return code;
        }
      }
    }
    code.lengths[static_cast<size_t>(i++)] = length;
    if (i == zero_run_index) {
      const int zeros = static_cast<int>(in.bits(2));
      if (zero_run_sent) *zero_run_sent = zeros;
      if (i + zeros > n) {
        in.fail(std::string(name) + ": zero run past the count");
        return code;
      }
      i += zeros;
    }
  }
  if (!in.failed()) check_complete(in, code, name);
  return code;
}

Code read_literal_code(Decoder& in, const Code& pre_code, ReferenceBlock& block) {
  constexpr int kSymbols = 510;
  Code code;
  const int n = static_cast<int>(in.bits(9));
  block.literal_count = n;
  if (n == 0) {
    code.single = static_cast<int>(in.bits(9));
    if (code.single >= kSymbols) in.fail("literal code: single symbol out of range");
    return code;
  }
  if (n > kSymbols) {
    in.fail("literal code: count above 510");
    return code;
  }
  code.lengths.assign(kSymbols, 0);
  int i = 0;
  while (i < n && !in.failed()) {
    const int c = decode_symbol(in, pre_code);
    int zeros = 0;
    if (c == 0) {
      zeros = 1;
    } else if (c == 1) {
      zeros = 3 + static_cast<int>(in.bits(4));
      block.zero_runs.push_back(zeros);
    } else if (c == 2) {
      zeros = 20 + static_cast<int>(in.bits(9));
      block.zero_runs.push_back(zeros);
    } else {
      code.lengths[static_cast<size_t>(i++)] = c - 2;
      continue;
    }
    if (i + zeros > kSymbols) {
      in.fail("literal code: zero run past symbol 509");
      return code;
    }
    i += zeros;
  }
  if (!in.failed()) check_complete(in, code, "literal code");
  return code;
}

}  // namespace

ReferenceResult reference_decode(std::span<const uint8_t> data, uint32_t original_size) {
  ReferenceResult result;
  Decoder in(data, result);
  std::vector<uint8_t>& out = result.bytes;
  uint32_t symbols_left = 0;
  Code literal, position;
  while (out.size() < original_size && !in.failed()) {
    if (symbols_left == 0) {
      ReferenceBlock block;
      block.symbol_count = in.bits(16);
      symbols_left = block.symbol_count == 0 ? 65536 : block.symbol_count;
      const Code pre_code =
          read_small_code(in, 19, 3, "pre-code", &block.pre_code_count, &block.pre_code_zero_run);
      literal = read_literal_code(in, pre_code, block);
      position = read_small_code(in, 17, -1, "position code", nullptr, nullptr);
      block.pre_code_single = pre_code.single >= 0;
      block.literal_code_single = literal.single >= 0;
      block.position_code_single = position.single >= 0;
      block.longest_pre_code = pre_code.longest;
      block.longest_literal_code = literal.longest;
      block.longest_position_code = position.longest;
      result.blocks.push_back(block);
      if (in.failed()) break;
    }
    --symbols_left;
    const int symbol = decode_symbol(in, literal);
    if (in.failed()) break;
    if (symbol < 256) {
      out.push_back(static_cast<uint8_t>(symbol));
      continue;
    }
    const int length = symbol - 253;
    const int position_symbol = decode_symbol(in, position);
    uint32_t match_position = 0;
    if (position_symbol > 0) {
      match_position = (1u << (position_symbol - 1)) + in.bits(position_symbol - 1);
    }
    if (in.failed()) break;
    const uint64_t distance = uint64_t{match_position} + 1;
    if (distance > kWindowSize) {
      in.fail("match distance " + std::to_string(distance) + " beyond the window");
    } else if (distance > out.size()) {
      in.fail("match reaches back before the start of the entry");
    } else if (out.size() + static_cast<size_t>(length) > original_size) {
      in.fail("match runs past the original size");
    } else {
      for (int k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
    }
  }
  result.bits_consumed = in.position();
  result.unused_symbols = symbols_left;
  result.ok = !in.failed() && out.size() == original_size;
  return result;
}

}  // namespace ruvedi::test
