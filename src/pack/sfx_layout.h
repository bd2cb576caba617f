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
