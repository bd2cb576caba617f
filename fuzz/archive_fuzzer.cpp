// libFuzzer target: the test command over one hostile archive. Every entry is
// listed and then tested, which decodes it and checks its CRC without writing
// anything; garbled entries are decoded with a password, so the unGarble path
// and the data behind it are fuzzed too. See fuzz_session.h.
#include <cstddef>
#include <cstdint>

#include "files/actions.h"
#include "fuzz_session.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  ruvedi::fuzz::set_up_session(ruvedi::Command::Test);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ruvedi::fuzz::run_session(data, size, [] { return ruvedi::test_entry(ruvedi::run_options); });
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  return ruvedi::fuzz::mutate_archive(data, size, max_size, seed);
}
