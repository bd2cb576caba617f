// Compressor throughput at each level, on four kinds of input of 1 MiB:
// text (words of a small vocabulary in pseudo-random order, much like prose
// or source code), incompressible bytes, one repeated byte (the longest
// matches everywhere), and random letters of a two-letter alphabet (many
// matches of every length at every position: the deepest match trees).
// Reported as bytes of input per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "archive/crc32.h"
#include "bench_inputs.h"
#include "pack/compressor/compressor.h"
#include "pack/output/archive_writer.h"

namespace {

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
  for (auto _ : state) benchmark::DoNotOptimize(ruvedi::crc32_of(input));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Crc32);

}  // namespace

BENCHMARK_MAIN();
