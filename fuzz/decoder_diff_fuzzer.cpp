// libFuzzer target: the program's decoder against the model decoder on
// arbitrary input (layout in decoder_diff_input.h). Both must print the same
// text, produce the same bytes, take the same archive bytes, leave the same
// window and end the same way; any difference aborts, so the fuzzer keeps the
// input as a finding.
#include <cstdio>
#include <cstdlib>

#include "archive/crc32.h"
#include "decoder_diff_input.h"
#include "support/differential.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  ruvedi::crc_make_table();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ruvedi::test::DecoderSequence sequence = ruvedi::fuzz::sequence_from_input(data, size);
  if (sequence.entries.empty()) return 0;
  ruvedi::test::DecoderRun model = ruvedi::test::run_model_decoder(sequence);
  ruvedi::test::DecoderRun program = ruvedi::test::run_program_decoder(sequence);
  std::string difference = ruvedi::test::compare_runs(model, program);
  if (!difference.empty()) {
    fprintf(stderr, "decoders differ: %s\n", difference.c_str());
    abort();
  }
  return 0;
}
