// Running the program's decoder and the model decoder (tests/support/model)
// on the same archive bytes and the same sequence of entries, for the
// differential test and its fuzz target.
//
// Each side works as the program does: it starts from a window of zeros, and
// for every entry either decodes it (printing the byte count, the progress
// displays and the verdict) or passes over its data with a seek. The entries'
// data follow one another in the file as the decoders leave the position, so
// what one entry takes decides where the next one starts. A fatal exit (bad
// data, a short stored entry) ends the sequence, as it ends the program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ruvedi::test {

struct DecodedEntry {
  uint8_t method = 1;  // 0 stored, anything else compressed
  uint8_t file_type = 0;
  bool garbled = false;
  uint8_t garble_modifier = 0;
  uint32_t compressed_size = 0;
  uint32_t original_size = 0;
  uint32_t file_crc = 0;
  bool pass_over = false;  // skipped with a seek instead of decoded
};

enum class SequenceEnd { kAllDone, kBadData, kReadFailed };

struct DecoderRun {
  std::string text;                       // everything printed
  std::vector<uint8_t> output;            // every byte handed to the output
  std::vector<uint64_t> positions;        // the file position after each entry that ended normally
  std::vector<std::vector<uint8_t>> windows;  // the window after each decoded entry
  SequenceEnd end = SequenceEnd::kAllDone;
  std::vector<uint32_t> crcs;             // the CRC of each decoded entry
};

struct DecoderSequence {
  std::vector<uint8_t> file;
  std::vector<DecodedEntry> entries;
  std::string password;
  bool progress = true;
};

DecoderRun run_program_decoder(const DecoderSequence& sequence);
DecoderRun run_model_decoder(const DecoderSequence& sequence);

// Empty when both runs agree; otherwise what differs first, for a message.
std::string compare_runs(const DecoderRun& model, const DecoderRun& program);

}  // namespace ruvedi::test
