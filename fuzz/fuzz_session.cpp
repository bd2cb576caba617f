// One fuzz input run as the program runs its archive (see fuzz_session.h).
//
// Entry sizes are 32-bit and the decoder honours them, so a tiny input may ask
// for 4 GB of output; that is correct and merely slow. The session therefore
// passes over compressed entries once an input has asked for more than
// kDecodeBudget bytes of output, so that a timeout means a real hang. Stored
// entries need no budget: their bytes must be in the input.
#include "fuzz_session.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/archive_input.h"
#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/header_reader.h"
#include "console/console.h"
#include "control/driver.h"
#include "control/exit_handling.h"
#include "decode/entry_decoder.h"
#include "files/listing.h"
#include "files/selection.h"
#include "fuzz_exit.h"
#include "platform/directory_cache.h"
#include "platform/output_file.h"
#include "platform/program.h"
#include "platform/standard_output.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace ruvedi::fuzz {

namespace {

constexpr size_t kLeadIn = format::kScanStart;
constexpr uint64_t kDecodeBudget = 1u << 20;  // about 40 windows of output per input

char all_files[] = "*.*";
jmp_buf exit_jump;

// The driver's pass over the archive.
void walk_archive(EntryOutcome (*action)()) {
  locate_archive();
  if (read_header(true) == 0) fatal_error("Bad archive header");
  char date_text[20];
  format_date_time(date_text, entry_header.timestamp);
  show_comment(entry_header.comment, run_options.show_ansi_comments);

  uint64_t budget = kDecodeBudget;
  while (read_header(false)) {
    if (!select_entry(run_options.match_path)) {
      skip_entry_data();
      continue;
    }
    run_options.verbose_list = static_cast<uint16_t>(file_count & 1);
    list_entry(run_options, file_count == 0);
    bool decodes_output = entry_header.method != format::kMethodStored &&
                          entry_header.file_type != format::kTypeDirectory;
    if (decodes_output) {
      if (entry_header.original_size > budget) {
        skip_entry_data();
        continue;
      }
      budget -= entry_header.original_size;
    }
    if (static_cast<unsigned>(action()) & 1) count_one(file_count);  // done, whatever the CRC verdict
  }
  print_list_totals(file_count);
}

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void store_crc(uint8_t* at, const uint8_t* bytes, size_t count) {
  crc_register = kCrcPreset;
  crc_update(bytes, count);
  uint32_t crc = ~crc_register;
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(crc >> (8 * i));
}

// Follows the blocks as the reader would take them (main header, then file
// headers each followed by compressed_size data bytes) and gives every basic
// and extended header the CRC it is checked against. Stops at the end marker
// or at the first block that does not fit.
void fix_header_crcs(uint8_t* data, size_t size) {
  size_t at = 0;
  while (at + 1 < size && !(data[at] == format::kHeaderIdLow && data[at + 1] == format::kHeaderIdHigh)) ++at;
  for (bool main_header = true;; main_header = false) {
    if (at + 4 > size || word_at(data + at) != format::kHeaderId) return;
    size_t n = word_at(data + at + 2);
    if (n == 0 || n > format::kMaxBasicHeaderSize || n + 8 > size - at) return;
    uint8_t* basic = data + at + 4;
    store_crc(basic + n, basic, n);
    // compressed_size at offsets 12..15; bytes beyond the header read as zero.
    uint64_t data_size = 0;
    for (size_t i = 12; i < 16 && i < n; ++i) data_size |= static_cast<uint64_t>(basic[i]) << (8 * (i - 12));
    at += n + 8;
    for (;;) {
      if (at + 2 > size) return;
      size_t m = word_at(data + at);
      at += 2;
      if (m == 0) break;
      if (m + 4 > size - at) return;
      store_crc(data + at + m, data + at, m);
      at += m + 4;
    }
    if (!main_header) {
      if (data_size > size - at) return;
      at += static_cast<size_t>(data_size);
    }
  }
}

// Back to the state of a fresh program.
void reset_state() {
  close_archive_input();
  error_count = 0;
  file_count = 0;
  platform::output_discard();
  // The harness empties the destination between inputs.
  platform::forget_directories();
  entry_header.secured = false;
  entry_header.envelope_position = 0;
  clear_decoder_window();  // it carries over between entries, not between runs
}

}  // namespace

void set_up_session(Command command) {
  platform::stdout_to_null();
  crc_make_table();
  platform::register_exit_handler(exit_cleanup);
  name_patterns[0] = all_files;
  name_pattern_count = 1;
  run_options.command = command;
  run_options.no_progress = 1;
  run_options.ungarble = 1;
  strcpy(run_options.password, "Secret-42");
}

void run_session(const uint8_t* data, size_t size, EntryOutcome (*action)()) {
  std::vector<uint8_t> file(kLeadIn + size, 0);
  if (size > 0) memcpy(file.data() + kLeadIn, data, size);
  int descriptor = memfd_create("archive", 0);
  if (descriptor < 0 || write(descriptor, file.data(), file.size()) != static_cast<ssize_t>(file.size()) ||
      lseek(descriptor, 0, SEEK_SET) != 0)
    abort();
  open_archive_input(descriptor);

  // Nothing local changes between the setjmp and a jump back to it.
  exit_target = &exit_jump;
  int jumped = setjmp(exit_jump);
  if (jumped == 0) {
    walk_archive(action);
  } else if (jumped - 1 != 1) {
    fprintf(stderr, "exit code %d instead of 1\n", jumped - 1);
    abort();
  }
  exit_target = nullptr;
  platform::flush_standard_output();
  reset_state();
}

size_t mutate_archive(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  // One mutation in eight keeps its CRCs as they fall, so the checks stay fuzzed.
  if (seed % 8 != 0) fix_header_crcs(data, size);
  return size;
}

}  // namespace ruvedi::fuzz
