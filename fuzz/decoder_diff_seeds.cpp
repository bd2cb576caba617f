// Seeds for decoder_diff_fuzzer: compressed entries made by the packer's
// compressor from text and random bytes, at every level, plain and garbled,
// alone and after a stored entry, one passed over, or a short one; streams
// whose codes reach 16 bits in both tables, every symbol used, which an
// encoder seldom makes and mutations of its output almost never reach; and
// the fast loop's hardest data (chunk_edge_blocks) at every bit alignment,
// each entry's data ending 8 to 11 bytes after the loop's first pass, where
// the end of the input chunk is nearest to what the loop loads.
//   decoder-diff-seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "archive/garble.h"
#include "decoder_diff_input.h"
#include "pack/compressor/compressor.h"
#include "support/sample_data.h"
#include "support/stream_builder.h"

namespace {

using namespace ruvedi;

void save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::exit(1);
  fclose(file);
}

test::DecodedEntry compressed_entry(test::DecoderSequence& sequence, const std::vector<uint8_t>& data, int level,
                                    bool garbled) {
  std::vector<uint8_t> packed = pack::compress(data, level);
  if (garbled) garble(packed, sequence.password.c_str(), 0x5A);
  test::DecodedEntry entry;
  entry.method = static_cast<uint8_t>(level);
  entry.garbled = garbled;
  entry.garble_modifier = 0x5A;
  entry.original_size = static_cast<uint32_t>(data.size());
  entry.compressed_size = static_cast<uint32_t>(packed.size());
  sequence.file.insert(sequence.file.end(), packed.begin(), packed.end());
  return entry;
}

// One block with codes from weights 1 to 2^20 and every symbol in turn, then
// a block with the plain full codes.
std::vector<uint8_t> long_code_stream(uint32_t seed, size_t& decoded) {
  auto next_exponent = [&seed](size_t) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 16) % 21;
  };
  test::SentCode literal_code = test::weighted_code(510, next_exponent);
  test::SentCode position_code = test::weighted_code(17, next_exponent);
  std::vector<test::Block> blocks{
      test::Block{test::all_pre_code(), literal_code, position_code, test::every_symbol_tokens(3000), std::nullopt},
      test::full_block({test::lit('!'), test::lit('?')})};
  decoded = test::decoded_size(blocks);
  return test::encode(blocks);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: decoder-diff-seeds FOLDER\n");
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  int n = 0;
  for (size_t size : {40u, 3000u, 30000u, 70000u}) {
    for (int level = 1; level <= 3; ++level) {
      for (bool garbled : {false, true}) {
        std::vector<uint8_t> data = level == 2 ? test::random_bytes(size, 9) : test::text_bytes(size, 3);
        test::DecoderSequence sequence;
        sequence.progress = true;
        sequence.password = garbled ? "Secret-42" : "";
        // A stored entry first, then the compressed one.
        test::DecodedEntry stored;
        stored.method = 0;
        stored.compressed_size = stored.original_size = 500;
        std::vector<uint8_t> plain = test::text_bytes(500, 5);
        sequence.file = plain;
        sequence.entries.push_back(stored);
        sequence.entries.push_back(compressed_entry(sequence, data, level, garbled));
        save(folder / ("seed-" + std::to_string(n++)), fuzz::input_from_sequence(sequence, garbled ? 1 : 0));
      }
    }
  }
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    size_t decoded = 0;
    std::vector<uint8_t> stream = long_code_stream(seed, decoded);
    test::DecoderSequence sequence;
    sequence.progress = true;
    test::DecodedEntry entry;
    entry.method = 1;
    entry.original_size = static_cast<uint32_t>(decoded);
    entry.compressed_size = static_cast<uint32_t>(stream.size());
    sequence.file = stream;
    sequence.entries.push_back(entry);
    save(folder / ("seed-" + std::to_string(n++)), fuzz::input_from_sequence(sequence, 0));
  }
  for (int shift = 0; shift < 8; ++shift) {
    test::DecoderSequence sequence;
    for (int tail : {8, 9, 10, 11}) {
      std::vector<test::Block> blocks = test::chunk_edge_blocks(shift, tail);
      std::vector<uint8_t> stream = test::encode(blocks);
      test::DecodedEntry entry;
      entry.method = 1;
      entry.original_size = static_cast<uint32_t>(test::decoded_size(blocks));
      entry.compressed_size = static_cast<uint32_t>(stream.size());
      sequence.file.insert(sequence.file.end(), stream.begin(), stream.end());
      sequence.entries.push_back(entry);
    }
    save(folder / ("seed-" + std::to_string(n++)), fuzz::input_from_sequence(sequence, 0));
  }
  return 0;
}
