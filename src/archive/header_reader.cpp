// Finding the archive in the program file and reading its header blocks.
//
// The archive follows the program's image somewhere in the scan window: the
// first header id (0x60 0xEA) whose block passes its size and CRC test there
// is taken as the main header (archive/locator.h scans for it). Every later
// block must follow directly.
// Header block: id(2) n(2) basic header(n) CRC(4) {m(2) ext(m) CRC(4)}* 0(2).
// Nothing is ever taken from beyond the n bytes of a basic header, whatever
// its fields claim: the fixed fields of a header shorter than 28 bytes read as
// zero, and a name or comment without its NUL ends at the end of the header.
#include "archive/header_reader.h"

#include <cstring>

#include "archive/archive_input.h"
#include "archive/crc32.h"
#include "archive/dos_date_time.h"
#include "archive/format.h"
#include "archive/locator.h"
#include "console/console.h"
#include "console/print.h"

namespace ruvedi {

EntryHeader entry_header;

namespace {

uint8_t header_buffer[format::kMaxBasicHeaderSize];

// Reads n basic-header bytes and runs the CRC over what arrived. A short read
// is left to the CRC read that follows, which meets the end of the file.
size_t read_header_bytes(size_t n) {
  size_t delivered = archive_read(header_buffer, n);
  crc_update(header_buffer, delivered);
  return delivered;
}

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t dword_at(const uint8_t* p) {
  return word_at(p) | (static_cast<uint32_t>(word_at(p + 2)) << 16);
}

// Copies the NUL-terminated string at offset start (ending at n at the
// latest) into out, keeping at most max_kept characters. Returns the offset
// just after the stored string's NUL (n when it has none).
size_t copy_header_string(char* out, size_t start, size_t n, size_t max_kept) {
  size_t kept = 0;
  size_t at = start;
  while (at < n && header_buffer[at] != 0) {
    if (kept < max_kept) out[kept++] = static_cast<char>(header_buffer[at]);
    ++at;
  }
  out[kept] = 0;
  return at < n ? at + 1 : n;
}

void clear_bit7(char* text) {
  for (; *text; ++text) *text = static_cast<char>(*text & 0x7F);
}

}  // namespace

void locate_archive() {
  // The window is read whole and scanned in memory (see locator.h); the
  // stream then stands where the byte-by-byte scan would have left it.
  static uint8_t window[kLocatorWindow];
  archive_seek(static_cast<uint64_t>(format::kScanStart));
  uint32_t found = locate_in_window(window, archive_read(window, kLocatorWindow));
  if (found == kFileEndsInScan) fatal_error("Can't read file!  Damaged file?");
  // Without a header, on after the last byte the scan read.
  archive_seek(found == kNoArchiveInWindow ? format::kScanEnd + 1 : found);
}

int read_header(bool is_main_header) {
  if (read_word() != format::kHeaderId) fatal_error("Bad archive header");
  uint16_t n = read_word();
  if (n == 0) return 0;
  if (n > format::kMaxBasicHeaderSize) fatal_error("Bad archive header");
  crc_register = kCrcPreset;
  read_header_bytes(n);
  if (read_dword() != ~crc_register) fatal_error("Header data error");

  // The fixed fields always come from offsets 0..27; in a header shorter than
  // that, the missing bytes read as zero rather than as an earlier header's.
  if (n < format::kFixedFieldsSize) memset(header_buffer + n, 0, format::kFixedFieldsSize - n);
  const uint8_t* b = header_buffer;
  EntryHeader& h = entry_header;
  h.first_header_size = b[0];
  h.archiver_version = b[1];
  h.min_version = b[2];
  h.host_os = b[3];
  h.flags = b[4];
  h.method = b[5];
  h.file_type = b[6];
  h.garble_modifier = b[7];
  h.timestamp = dword_at(b + 8);
  h.compressed_size = dword_at(b + 12);
  h.original_size = dword_at(b + 16);
  h.file_crc = dword_at(b + 20);
  h.name_offset = word_at(b + 24);
  h.file_mode = word_at(b + 26);

  size_t comment_start = copy_header_string(h.name, h.first_header_size, n, format::kMaxNameLength);
  if (h.host_os != format::kHostMsDos) clear_bit7(h.name);
  if (h.flags & format::kFlagSlashSeparators) {
    for (char* c = h.name; *c; ++c)
      if (*c == '/') *c = '\\';
  }
  size_t name_length = strlen(h.name);
  h.short_name = h.name + (h.name_offset <= name_length ? h.name_offset : name_length);
  h.garbled = (h.flags & format::kFlagGarbled) != 0;
  copy_header_string(h.comment, comment_start, n, format::kMaxCommentLength);
  if (h.host_os != format::kHostMsDos) clear_bit7(h.comment);
  if (is_main_header && (h.flags & format::kFlagSecured)) {
    h.secured = true;
    h.envelope_position = h.file_crc;
  }

  // Extended headers are stepped over by their sizes; their contents are not used.
  for (uint16_t m = read_word(); m != 0; m = read_word()) archive_skip(int64_t{m} + 4);
  return 1;
}

void skip_entry_data() {
  // The size is unsigned: a value of 2^31 or more still moves forward.
  archive_skip(entry_header.compressed_size);
}

void format_date_time(char* text, uint32_t dos_date_time) {
  platform::LocalTime t = dos_date_time_fields(dos_date_time);
  format_text(text, 20, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace ruvedi
