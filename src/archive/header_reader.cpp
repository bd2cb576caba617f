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
#include "archive/extension_records.h"
#include "archive/format.h"
#include "archive/locator.h"
#include "console/console.h"
#include "console/print.h"

namespace ruvedi {

EntryHeader entry_header;
EntryRecords entry_records;
ArchiveCommand archive_command;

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

// One extended header of size m. Another writer's (no signature) is stepped
// over unread, as ever. One of ours is read with its CRC: the first
// kMaxRecordSize bytes are kept for the checker, the rest only counted into
// the CRC (header_buffer, whose contents have been copied out, takes them).
// A trusted record's fields go straight to entry_records (or, for the main
// header's command, archive_command); whether they count is decided once the
// header's last record is read, when it is known whether a kind stood twice.
void read_extended_header(uint16_t m, uint8_t header_type, RecordKinds* kinds) {
  static uint8_t record_bytes[kMaxRecordSize];
  size_t got = archive_read(record_bytes, m < 2 ? m : 2);
  if (got < 2 || record_bytes[0] != kRecordSignature0 || record_bytes[1] != kRecordSignature1) {
    archive_skip(int64_t{m} + 4 - static_cast<int64_t>(got));
    return;
  }
  crc_register = kCrcPreset;
  const uint32_t kept = m < kMaxRecordSize ? m : kMaxRecordSize;
  got += archive_read(record_bytes + 2, kept - 2);
  crc_update(record_bytes, got);
  for (uint32_t left = m - kept; left > 0;) {
    size_t chunk = archive_read(header_buffer, left < sizeof header_buffer ? left : sizeof header_buffer);
    if (chunk == 0) break;  // the CRC read below meets the end of the file
    crc_update(header_buffer, chunk);
    left -= static_cast<uint32_t>(chunk);
  }
  const bool crc_matches = read_dword() == ~crc_register;
  ExtensionRecord record;
  RecordVerdict verdict = check_extension_record(record_bytes, m, crc_matches, header_type, &record);
  EntryRecords& r = entry_records;
  if (verdict == kRecordBad) r.damaged = true;
  if (verdict != kRecordTrusted) return;
  note_record_kind(kinds, record.kind);
  if (record.kind == kRecordAttributes) {
    r.mode = record.mode;
    r.seconds = record.seconds;
    r.nanoseconds = record.nanoseconds;
  }
  if (record.kind == kRecordPart) {
    r.part_offset = record.part_offset;
    r.whole_size = record.whole_size;
  }
  if (record.kind == kRecordCommand) {
    ArchiveCommand& c = archive_command;
    c.flags = record.command_flags;
    memcpy(c.text, record.command, record.command_length);
    c.text[record.command_length] = 0;
  }
}

// Reads the extended headers up to their terminating 0 and takes what the
// trusted records say.
void read_extended_headers(bool is_main_header) {
  EntryRecords& r = entry_records;
  r = EntryRecords{};
  RecordKinds kinds{};
  const uint8_t type = is_main_header ? format::kTypeMainHeader : entry_header.file_type;
  for (uint16_t m = read_word(); m != 0; m = read_word()) read_extended_header(m, type, &kinds);
  if (kinds.repeated != 0) r.damaged = true;
  r.has_attributes = record_kind_trusted(kinds, kRecordAttributes);
  r.is_link = record_kind_trusted(kinds, kRecordLink);
  r.is_part = record_kind_trusted(kinds, kRecordPart);
  if (is_main_header) {
    archive_command.damaged = r.damaged;
    archive_command.present = record_kind_trusted(kinds, kRecordCommand);
  }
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
  EntryHeader& h = entry_header;
  h.position = archive_position();
  h.number = is_main_header ? 0 : h.number + 1;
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

  read_extended_headers(is_main_header);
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
