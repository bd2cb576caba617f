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
};

extern EntryHeader entry_header;

// Finds the first header id in the scan window and leaves the stream on it.
void locate_archive();
// Reads one header block; 1 when a header was read, 0 at the end marker.
int read_header(bool is_main_header);
// Moves the stream forward over the current entry's remaining data.
void skip_entry_data();
// Writes "YYYY-MM-DD HH:MM:SS" (19 characters and a NUL) into text.
void format_date_time(char* text, uint32_t dos_date_time);

}  // namespace ruvedi
