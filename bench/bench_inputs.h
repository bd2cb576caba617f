// Benchmark inputs of 1 MiB, the same for every benchmark: text (words of a
// small vocabulary in pseudo-random order, much like prose or source code),
// incompressible bytes, one repeated byte (the longest matches everywhere),
// and random letters of a two-letter alphabet (matches of every length at
// every position).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kInputSize = 1 << 20;

// kind: 0 text, 1 random, 2 one byte, 3 two letters
std::vector<uint8_t> make_input(int kind) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kInputSize + 16);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  static const char* const kWords[] = {"return ", "const ", "int ", "value", " = ", ";\n",
                                       "the ", "archive ", "window ", "(size_t i)", "{\n", "}\n"};
  while (bytes.size() < kInputSize) {
    if (kind == 0) {
      const char* word = kWords[(next() >> 16) % 12];
      bytes.insert(bytes.end(), word, word + std::strlen(word));
    } else if (kind == 1) {
      bytes.push_back(static_cast<uint8_t>(next() >> 24));
    } else if (kind == 3) {
      bytes.push_back(static_cast<uint8_t>('a' + (next() >> 31)));
    } else {
      bytes.push_back('x');
    }
  }
  bytes.resize(kInputSize);
  return bytes;
}

}  // namespace
