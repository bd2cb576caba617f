// Compressor throughput at each level, on four kinds of input of 1 MiB:
// text (words of a small vocabulary in pseudo-random order, much like prose
// or source code), incompressible bytes, one repeated byte (the longest
// matches everywhere), and random letters of a two-letter alphabet (many
// matches of every length at every position: the deepest match trees).
// Reported as bytes of input per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pack/archive_writer.h"
#include "pack/compressor.h"

namespace {

constexpr size_t kInputSize = 1 << 20;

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

void BM_Compress(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const std::vector<uint8_t> input = make_input(static_cast<int>(state.range(1)));
  size_t packed = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out = ruvedi::pack::compress(input, level);
    packed = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(input.size());
}
BENCHMARK(BM_Compress)
    ->ArgNames({"level", "kind"})
    ->ArgsProduct({{1, 2, 3}, {0, 1, 2, 3}})  // kind: 0 text, 1 random, 2 one byte, 3 two letters
    ->Unit(benchmark::kMillisecond);

void BM_Crc32(benchmark::State& state) {
  const std::vector<uint8_t> input = make_input(1);
  for (auto _ : state) benchmark::DoNotOptimize(ruvedi::pack::crc32_of(input));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Crc32);

}  // namespace

BENCHMARK_MAIN();
