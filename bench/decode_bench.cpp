// Decoder throughput in process, without files or the console: each input of
// bench_inputs.h compressed at level 1 and decoded from memory into a sink
// that drops the bytes (the CRC is still computed), and the CRC-32 alone.
// Reported as decoded bytes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/crc32.h"
#include "bench_inputs.h"
#include "decode/entry_decoder.h"
#include "pack/compressor/compressor.h"
#include "support/memory_source.h"

namespace {

void drop(void*, const uint8_t*, size_t) {}

void BM_Decode(benchmark::State& state) {
  ruvedi::crc_make_table();
  const std::vector<uint8_t> input = make_input(static_cast<int>(state.range(0)));
  const std::vector<uint8_t> packed = ruvedi::pack::compress(input, 1);
  ruvedi::EntryHeader header{};
  header.method = 1;
  header.compressed_size = static_cast<uint32_t>(packed.size());
  header.original_size = static_cast<uint32_t>(input.size());
  for (auto _ : state) {
    ruvedi::test::MemorySource memory{&packed, 0};
    ruvedi::DecodeRequest request{&header, "", ruvedi::test::memory_byte_source(memory), {nullptr, drop}, {nullptr, nullptr}};
    ruvedi::DecodeResult result = ruvedi::decode_entry(request);
    benchmark::DoNotOptimize(result.crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Decode)->ArgName("kind")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_Crc32(benchmark::State& state) {
  ruvedi::crc_make_table();
  const std::vector<uint8_t> input = make_input(1);
  for (auto _ : state) benchmark::DoNotOptimize(ruvedi::crc32_update(ruvedi::kCrcPreset, input.data(), input.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_Crc32);

}  // namespace

BENCHMARK_MAIN();
