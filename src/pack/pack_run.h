// One run of the packer, from parsed options to the finished OUTPUT:
//   walk the inputs and refuse what cannot be stored, every problem named
//   at once (refusal_report.h) before anything is written,
//   write the stub and the main header (with the command of --run) as
//   sfx_layout.h lays them out (the main header alone with --archive-only), each entry
//   (read, CRC, compress on every thread, keep the smaller of compressed and
//   stored, garble: see entry_pipeline.h), the end marker,
//   check that the extractor will find the archive, then rename into place.
// Any failure throws PackError and leaves no OUTPUT behind. A file that
// changed while it was read is only counted in the summary (with a warning).
#pragma once
#include <cstdint>
#include <span>

#include "pack/pack_options.h"

namespace ruvedi::pack {

struct PackSummary {
  uint64_t entries = 0;         // files, links and folders; each part of a large file counts
  uint64_t original_bytes = 0;  // the files' sizes, as read
  uint64_t changed_files = 0;   // files that changed while they were read
  uint64_t packed_bytes = 0;    // their entry data in the archive
  uint64_t output_bytes = 0;    // the whole OUTPUT
};

// stub is the extracting program to put in front (ignored with archive_only).
PackSummary pack_archive(const PackOptions& options, std::span<const uint8_t> stub);

// The archive date: SOURCE_DATE_EPOCH when set (a decimal count of seconds),
// else now, as a local DOS date-time. Throws PackError on a malformed value.
uint32_t archive_timestamp();

// The archive comment from --comment or --comment-file: at most 2047 bytes,
// no NUL byte, and ending in a line feed (one is added when missing), so that
// the extractor's question starts on a line of its own.
std::string archive_comment(const PackOptions& options);

// "37.0%": part as a per cent of whole, "-" when whole is 0.
std::string percent_text(uint64_t part, uint64_t whole);

// "12 entries, 123456 bytes -> 45678 bytes (37.0%)"
std::string summary_line(const PackSummary& summary, const std::string& output);

}  // namespace ruvedi::pack
