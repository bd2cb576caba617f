// The decoder's caller: it connects the decoder to the archive stream, the
// output file and the console, and keeps the rules that belong to the
// program rather than to decoding: the break poll and the text rule on every
// block of output, the progress format, the error count, and the 5-second
// wait before "Bad file data" for a garbled entry (a wrong password, most
// likely, which the wait makes slow to guess).
#include "files/entry_data.h"

#include <cstring>

#include "archive/archive_input.h"
#include "archive/format.h"
#include "archive/header_reader.h"
#include "console/break_poll.h"
#include "console/console.h"
#include "console/print.h"
#include "decode/entry_decoder.h"
#include "files/listing.h"
#include "platform/console_io.h"
#include "platform/output_file.h"

namespace ruvedi {

namespace {

// The archive reader as the decoder's byte source.
size_t read_archive(void*, uint8_t* buffer, size_t count) { return archive_read(buffer, count); }
void give_back_archive(void*, size_t count) { archive_skip(-static_cast<int64_t>(count)); }

// The output file as the decoder's sink. The CRC covers the bytes as decoded;
// a text entry from another system loses bit 7 only on its way to the file.
// Without an open output file (a test) the bytes are only checked. The bytes
// are in the file when this returns, so a full disk is reported before the
// next progress display and never after a verdict.
void write_output(void*, const uint8_t* bytes, size_t count) {
  poll_break();
  if (!platform::output_is_open()) return;
  bool clear_bit7 = entry_header.file_type == format::kTypeText && entry_header.host_os != format::kHostMsDos;
  if (!platform::output_write(bytes, count, clear_bit7 ? 0x7F : 0xFF)) fatal_error("Can't write file!  Disk full?");
}

// "%4d%%" then five backspaces, so each display overwrites the last and the
// five characters of "OK   " cover the final one. The ratio takes signed
// 32-bit sizes: an entry of 2 GiB or more is measured in halves, which keeps
// its sizes below 2^31 (else its first display read "3276%").
void show_progress(void*, uint32_t done) {
  const unsigned halves = entry_header.original_size >> 31;
  print("%4d%%\b\b\b\b\b", ratio_per_mille(static_cast<int32_t>(done >> halves),
                                             static_cast<int32_t>(entry_header.original_size >> halves)) / 10);
  platform::flush_progress();
}

// Decodes the current entry's data into the output file (when one is open),
// with the progress display unless quiet; true when the CRC matches. Bad data
// and a stored entry cut short end the run.
bool decode_and_check(const DecodeSettings& settings, bool quiet) {
  uint32_t crc = 0;  // a folder has no data: the CRC of nothing
  if (entry_header.file_type != format::kTypeDirectory) {
    DecodeRequest request{&entry_header, settings.password, {nullptr, read_archive, give_back_archive},
                          {nullptr, write_output}, {nullptr, quiet || settings.no_progress ? nullptr : show_progress}};
    DecodeResult result = decode_entry(request);
    entry_header.compressed_size -= result.bytes_taken;
    if (result.outcome == DecodeOutcome::kBadData) {
      if (entry_header.garbled) platform::sleep_seconds(5);
      fatal_error("Bad file data");
    }
    if (result.outcome == DecodeOutcome::kReadFailed) fatal_error("Can't read file!  Damaged file?");
    crc = result.crc;
  }
  return crc == entry_header.file_crc;
}

}  // namespace

EntryOutcome decode_entry_data(const DecodeSettings& settings) {
  print("%10ld bytes, ", static_cast<long>(entry_header.original_size));
  if (decode_and_check(settings, false)) {
    print("OK   \n");
    return EntryOutcome::kDone;
  }
  print("Data error!\n");
  return EntryOutcome::kDamaged;
}

bool decode_link_target(const DecodeSettings& settings, char* target) {
  // An entry shorter than the decoder's window is found whole at its start
  // (entry_decoder.h): no output is open at the end of the run.
  const uint32_t size = entry_header.original_size;
  if (size == 0 || size > kMaxLinkTarget || !decode_and_check(settings, true)) return false;
  memcpy(target, decoder_window(), size);
  target[size] = 0;
  return strlen(target) == size;
}

}  // namespace ruvedi
