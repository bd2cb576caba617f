// The layout of a self-extracting file:
//
//   offset 0       the stub (the extracting program), at most 24000 bytes
//   stub size      zero bytes up to offset 14000, when the stub is shorter
//   max(14000, stub size)   the archive: main header block, entries, end marker
//
// The extractor finds its archive by scanning its own file for the first header
// id (0x60 0xEA) at offsets 14000..24999 whose basic header passes its CRC, so
// the archive must begin in that window and no earlier candidate may stand
// between offset 14000 and the archive. Zero padding holds no id; a stub longer
// than 14000 bytes is checked after assembly with locate_archive_in().
//
// A stub longer than 24000 bytes reserves a region in its image instead, at
// a file offset R inside the window (format::kArchiveRegionSize bytes that
// begin with format::kArchiveRegionMark). The main header goes there:
//
//   0 .. R              the stub
//   R                   id, n, basic header (n bytes), CRC: the main header
//   R + 8 + n           size word m of one extended header whose m bytes are
//                       the rest of the stub, up to its end
//   stub size           that extended header's CRC, the main header's own
//                       extended headers, 0; then the entries, end marker
//
// Readers step over extended headers by their size, so the stub's bytes after
// the main header are passed over like any record; the stub never reads its
// region.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/locator.h"

namespace ruvedi::pack {

// Throws PackError when the stub is too long to leave the archive in the window.
void check_stub_size(size_t stub_size, const std::string& stub_name);

// The stub followed by the zero padding, if any: the bytes before the archive.
std::vector<uint8_t> sfx_prefix(std::span<const uint8_t> stub);

// Where a stub's region begins: the first mark at an offset in the scan
// window; nothing when it has none.
std::optional<size_t> archive_region_in(std::span<const uint8_t> stub);

// The file offset at which the main header goes in a self-extracting file
// made of this stub: after it (padded to 14000) when it fits in 24000
// bytes, else in its region. Throws PackError when it has neither room.
size_t archive_offset_for(std::span<const uint8_t> stub, const std::string& stub_name);

// The start of a self-extracting file, up to its first file header: the stub
// and the archive's main header block (id to its terminating 0, as
// encode_header_block makes it), laid out as above. The stub is one that
// archive_offset_for accepts.
std::vector<uint8_t> sfx_head(std::span<const uint8_t> stub, std::span<const uint8_t> main_header_block);

// The length of the header block at the start of an archive's bytes, its
// extended headers and their terminating 0 included.
size_t header_block_length(std::span<const uint8_t> archive);

// How many bytes of a file locate_archive_in() needs at most: up to the CRC
// of the largest candidate the scan window can hold.
inline constexpr size_t kLocatorReach = format::kScanStart + kLocatorWindow;

// The offset at which the extractor would find the archive in a file that
// begins with these bytes, or nothing when it would find none (a file that
// ends before the scan could finish included).
std::optional<size_t> locate_archive_in(std::span<const uint8_t> file);

// Whether a bare archive (--archive-only) begins these bytes: a header id at
// offset 0 whose basic header passes its CRC.
bool bare_archive_in(std::span<const uint8_t> file);

}  // namespace ruvedi::pack
