// The brief and verbose listings. One line (brief) or block (verbose) per
// selected entry, column headers before the first, totals after the last.
// Names are shown masked (printable.h); comments follow the a switch.
//   Filename       Original Compressed Ratio DateTime modified CRC-32   Attr TPMG
//   README.TXT        12345       6789 0.550 93-05-12 10:20:30 1A2B3C4D A--W B+1
#include "files/listing.h"

#include <cstring>

#include "archive/format.h"
#include "archive/header_reader.h"
#include "console/print.h"
#include "console/console.h"
#include "console/printable.h"

namespace ruvedi {

namespace {

int32_t total_original;
int32_t total_compressed;

const char* const kHostNames[] = {"MS-DOS", "PRIMOS", "UNIX", "AMIGA", "MAC-OS"};

const char* host_name(uint8_t host_os) { return host_os < 5 ? kHostNames[host_os] : "???"; }

int type_index(uint8_t file_type) {
  switch (file_type) {
    case format::kTypeBinary: return 0;
    case format::kTypeText: return 1;
    case format::kTypeDirectory: return 3;
    default: return 2;
  }
}

}  // namespace

// Rounded 1000 * part / whole without overflow: part is scaled up by ten three
// times, or whole down by ten when part would leave the signed 32-bit range.
uint16_t ratio_per_mille(int32_t part, int32_t whole) {
  for (int step = 0; step < 3; ++step) {
    if (part > 214748364)  // 0x0CCCCCCC: the largest value that can be multiplied by 10
      whole /= 10;
    else
      part = static_cast<int32_t>(static_cast<uint32_t>(part) * 10u);  // wraps, as 32-bit DOS code does
  }
  uint32_t half = static_cast<uint32_t>(whole) >> 1;
  int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(part) + half);
  if (sum < part) {
    part = static_cast<int32_t>(static_cast<uint32_t>(part) >> 1);
    whole = static_cast<int32_t>(static_cast<uint32_t>(whole) >> 1);
  }
  if (whole == 0) return 0;
  int32_t rounded = static_cast<int32_t>(static_cast<uint32_t>(part) + (static_cast<uint32_t>(whole) >> 1));
  return static_cast<uint16_t>(rounded / whole);
}

void format_attributes(char* output, uint16_t attributes) {
  strcpy(output, "---W");
  if (attributes & format::kAttrArchive) output[0] = 'A';
  if (attributes & format::kAttrSystem) output[1] = 'S';
  if (attributes & format::kAttrHidden) output[2] = 'H';
  if (attributes & format::kAttrReadOnly) output[3] = 'R';
}

void print_list_header(uint16_t verbose) {
  if (verbose)
    print("Pathname/Comment\nRev Host OS  ");
  else
    print("Filename     ");
  print("  Original Compressed Ratio DateTime modified CRC-32   Attr TPMG\n");
  print("------------ ---------- ---------- ----- ----------------- -------- ---- ----\n");
}

void list_entry(const ListSettings& settings, bool first) {
  const EntryHeader& h = entry_header;
  if (first) print_list_header(settings.verbose_list);
  uint16_t ratio = ratio_per_mille(static_cast<int32_t>(h.compressed_size), static_cast<int32_t>(h.original_size));
  total_original = static_cast<int32_t>(static_cast<uint32_t>(total_original) + h.original_size);
  total_compressed = static_cast<int32_t>(static_cast<uint32_t>(total_compressed) + h.compressed_size);

  char date_text[20];
  format_date_time(date_text, h.timestamp);
  char attribute_text[5] = "";
  if (h.host_os == format::kHostMsDos) format_attributes(attribute_text, h.file_mode);

  if (settings.verbose_list) {
    print("%-12s\n", printable(h.name));
    if (h.comment[0]) show_comment(h.comment, settings.show_ansi_comments);
    print("%2d  %-8s ", h.archiver_version, host_name(h.host_os));
  } else if (strlen(h.short_name) > 12) {
    print("%-12s\n             ", printable(h.short_name));
  } else {
    print("%-12s ", printable(h.short_name));
  }
  // Sizes are unsigned 32-bit values; a long holds them whole.
  print("%10ld %10ld %u.%03u %s %08lX %4s %c%c%u%c\n", static_cast<long>(h.original_size),
         static_cast<long>(h.compressed_size), ratio / 1000u, ratio % 1000u, date_text + 2,
         static_cast<unsigned long>(h.file_crc), attribute_text, "BT?D"[type_index(h.file_type)],
         " +"[h.name_offset > 0 ? 1 : 0], static_cast<unsigned>(h.method), " G"[h.garbled ? 1 : 0]);
}

void print_list_totals(uint16_t file_count) {
  uint16_t ratio = ratio_per_mille(total_compressed, total_original);
  print("------------ ---------- ---------- -----\n");
  print(" %5d files %10ld %10ld %u.%03u\n", file_count, static_cast<long>(static_cast<uint32_t>(total_original)),
         static_cast<long>(static_cast<uint32_t>(total_compressed)), ratio / 1000u, ratio % 1000u);
}

}  // namespace ruvedi
