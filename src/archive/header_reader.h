// Reading the archive's header blocks into the one EntryHeader record.
#pragma once
#include <cstdint>

namespace ruvedi {

struct EntryHeader {
  uint8_t first_header_size;
  uint8_t archiver_version;
  uint8_t min_version;
  uint8_t host_os;
  uint8_t flags;
  uint8_t method;
  uint8_t file_type;
  uint8_t garble_modifier;
  uint32_t timestamp;        // DosDateTime
  uint32_t compressed_size;  // counted down by the decoders as they take data bytes
  uint32_t original_size;
  uint32_t file_crc;
  uint16_t name_offset;
  uint16_t file_mode;
  char name[512];     // at most 511 characters; '/' turned into '\' under flag 0x10
  char* short_name;   // points into name: the entry's own name without its path
  char comment[2048]; // at most 2047 characters
  bool garbled;
  bool secured;
  uint32_t envelope_position;
  uint64_t position;  // where the header block begins in the program file
  uint32_t number;    // file headers are numbered from 1 on, in archive order
};

extern EntryHeader entry_header;

// What the extension records of the header read last say (docs/format.md,
// archive/extension_records.h): only trusted records fill these in; a record
// of ours that is damaged or malformed, or a kind standing twice, sets
// damaged instead and is otherwise ignored. An archive without records
// leaves everything false.
struct EntryRecords {
  bool has_attributes;  // A
  uint16_t mode;        // the low nine permission bits
  int64_t seconds;      // modification time, UTC
  uint32_t nanoseconds;
  bool is_link;         // L: the entry's data is the link's target
  bool is_part;         // S: a part of a file of 4 GiB or more
  uint64_t part_offset;
  uint64_t whole_size;
  bool damaged;         // at least one record was ignored
};
extern EntryRecords entry_records;

// The main header's X record: the command to run after extraction.
struct ArchiveCommand {
  bool present;
  bool damaged;  // the main header held a record of ours that was ignored
  uint8_t flags;
  char text[2048];  // NUL-terminated; no zero byte can stand inside it
};
extern ArchiveCommand archive_command;

// Finds the first header id in the scan window and leaves the stream on it.
void locate_archive();
// Reads one header block; 1 when a header was read, 0 at the end marker.
int read_header(bool is_main_header);
// Moves the stream forward over the current entry's remaining data.
void skip_entry_data();
// Writes "YYYY-MM-DD HH:MM:SS" (19 characters and a NUL) into text.
void format_date_time(char* text, uint32_t dos_date_time);

}  // namespace ruvedi
