// The two sides of the differential comparison; see differential.h.
#include "support/differential.h"

#include <cstdio>
#include <cstring>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/header_reader.h"
#include "control/options.h"
#include "decode/entry_decoder.h"
#include "files/listing.h"
#include "support/model/bit_input.h"
#include "support/memory_source.h"
#include "support/model/entry_decoder.h"

namespace ruvedi::test {

namespace {

// Both decoders read the shared global entry_header, so each entry's fields are copied in before
// it is decoded; host_os is always Unix here.
void set_entry_header(const DecodedEntry& entry) {
  entry_header.method = entry.method;
  entry_header.file_type = entry.file_type;
  entry_header.garbled = entry.garbled;
  entry_header.garble_modifier = entry.garble_modifier;
  entry_header.compressed_size = entry.compressed_size;
  entry_header.original_size = entry.original_size;
  entry_header.file_crc = entry.file_crc;
  entry_header.host_os = format::kHostUnix;
}

void set_options(const DecoderSequence& sequence) {
  // snprintf cuts a long password to the buffer and always ends it with a NUL.
  snprintf(run_options.password, sizeof run_options.password, "%s", sequence.password.c_str());
  run_options.no_progress = sequence.progress ? 0 : 1;
}

// The program's way of passing over an entry: a seek forward, which stops at
// the end of the file.
uint64_t passed_over(uint64_t position, uint32_t size, size_t file_size) {
  // A forward seek clamped to the file's end: position 100, size 50 in a 120-byte file gives 120.
  return position + size < file_size ? position + size : file_size;
}

// ---- The program's decoder ---------------------------------------------------------

void collect_output(void* context, const uint8_t* bytes, size_t count) {
  // The output sink for decode_entry: appends each decoded chunk to the run's output.
  auto* run = static_cast<DecoderRun*>(context);
  run->output.insert(run->output.end(), bytes, bytes + count);
}

void print_progress(void* context, uint32_t done) {
  char text[32];
  // ratio_per_mille divided by 10 gives whole percent; "%4d%%" writes five characters and the five
  // backspaces return over them, so the next count overwrites it.
  snprintf(text, sizeof text, "%4d%%\b\b\b\b\b",
           ratio_per_mille(static_cast<int32_t>(done), static_cast<int32_t>(entry_header.original_size)) / 10);
  static_cast<DecoderRun*>(context)->text += text;
}

}  // namespace

// One source position and one window, cleared once, carry over from entry to entry as in a real
// archive. A passed-over entry adds only its position; a decoded one adds text, CRC, position and
// a copy of the window.
DecoderRun run_program_decoder(const DecoderSequence& sequence) {
  DecoderRun run;
  set_options(sequence);
  clear_decoder_window();
  MemorySource source{&sequence.file, 0};
  for (const DecodedEntry& entry : sequence.entries) {
    set_entry_header(entry);
    if (entry.pass_over) {
      source.position = passed_over(source.position, entry.compressed_size, sequence.file.size());
      run.positions.push_back(source.position);
      continue;
    }
    char count[32];
    // The same size line the model prints, so the two runs' text can be compared.
    snprintf(count, sizeof count, "%10ld bytes, ", static_cast<long>(entry.original_size));
    run.text += count;
    uint32_t crc = 0;
    // A directory has no data to decode and keeps CRC 0.
    if (entry.file_type != format::kTypeDirectory) {
      DecodeRequest request{&entry_header, run_options.password, memory_byte_source(source),
                            {&run, collect_output}, {&run, sequence.progress ? print_progress : nullptr}};
      DecodeResult result = decode_entry(request);
      // On bad data or a failed read the run ends at once, with nothing recorded for that entry.
      if (result.outcome == DecodeOutcome::kBadData) {
        run.end = SequenceEnd::kBadData;
        return run;
      }
      if (result.outcome == DecodeOutcome::kReadFailed) {
        run.end = SequenceEnd::kReadFailed;
        return run;
      }
      crc = result.crc;
    }
    run.text += crc == entry.file_crc ? "OK   \n" : "Data error!\n";
    run.crcs.push_back(crc);
    run.positions.push_back(source.position);
    // A snapshot of the whole window, so a later entry's back-references are checked too.
    run.windows.emplace_back(decoder_window(), decoder_window() + format::kWindowSize);
  }
  return run;
}

// The same sequence through the model, which keeps its own global stream, window and printed text;
// the window is zeroed here as clear_decoder_window does on the program side.
DecoderRun run_model_decoder(const DecoderSequence& sequence) {
  DecoderRun run;
  set_options(sequence);
  memset(model::window, 0, sizeof model::window);
  model::model_stream = {sequence.file.data(), sequence.file.size(), 0};
  for (const DecodedEntry& entry : sequence.entries) {
    set_entry_header(entry);
    if (entry.pass_over) {
      model::model_stream.position =
          passed_over(model::model_stream.position, entry.compressed_size, sequence.file.size());
      run.positions.push_back(model::model_stream.position);
      continue;
    }
    // Cleared per entry, because the model appends to them.
    model::printed_text.clear();
    model::written_bytes.clear();
    model::ModelEnd end = model::decode_entry_data();
    run.text += model::printed_text;
    run.output.insert(run.output.end(), model::written_bytes.begin(), model::written_bytes.end());
    // Text and output of a failed entry are kept before the loop stops.
    if (end != model::ModelEnd::kDecoded) {
      run.end = end == model::ModelEnd::kBadData ? SequenceEnd::kBadData : SequenceEnd::kReadFailed;
      break;
    }
    // crc_register is complemented as the final CRC-32 step; a directory gets 0, as on the program
    // side.
    run.crcs.push_back(entry.file_type == format::kTypeDirectory ? 0 : ~crc_register);
    run.positions.push_back(model::model_stream.position);
    run.windows.emplace_back(model::window, model::window + format::kWindowSize);
  }
  return run;
}

// Returns an empty string when the runs agree; otherwise the first difference, checked in a fixed
// order: end, text, output, CRCs, positions, windows.
std::string compare_runs(const DecoderRun& model, const DecoderRun& program) {
  if (model.end != program.end) return "different ends";
  if (model.text != program.text) return "different text:\n" + model.text + "\n---\n" + program.text;
  if (model.output != program.output) {
    size_t at = 0;
    while (at < model.output.size() && at < program.output.size() && model.output[at] == program.output[at]) ++at;
    return "different output from byte " + std::to_string(at) + " (sizes " + std::to_string(model.output.size()) +
           ", " + std::to_string(program.output.size()) + ")";
  }
  if (model.crcs != program.crcs) return "different CRCs";
  if (model.positions != program.positions) {
    std::string text = "different positions:";
    for (size_t i = 0; i < model.positions.size() && i < program.positions.size(); ++i)
      text += " " + std::to_string(model.positions[i]) + "/" + std::to_string(program.positions[i]);
    return text;
  }
  // Windows are compared pair by pair before their counts, so a difference names the entry after
  // which it appeared.
  for (size_t i = 0; i < model.windows.size() && i < program.windows.size(); ++i) {
    if (model.windows[i] != program.windows[i]) return "different window after entry " + std::to_string(i);
  }
  if (model.windows.size() != program.windows.size()) return "different window counts";
  return "";
}

}  // namespace ruvedi::test
