// Finding the archive in a program file: the first header id (0x60 0xEA)
// whose first byte lies at a file offset from kScanStart to kScanEnd - 1 and
// whose basic header passes its CRC. The one implementation, over bytes in
// memory: the extracting program reads the window of its own file and scans
// it here; the packer checks the files it writes and the OUTPUT it would
// replace with the same code.
//
// The scan goes byte by byte. At each offset it needs the byte after it (the
// extracting program reads one byte ahead), and a candidate needs its size
// word and, when the size is at most 2600, its whole basic header and CRC: a
// file that ends before any of these ends the scan ("Can't read file!").
// A candidate that fails (size above 2600, CRC differs) is passed over, and
// the scan goes on at the byte after its first byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/format.h"

namespace ruvedi {

// The bytes from kScanStart on that the scan may need: up to the CRC of a
// 2600-byte header whose id begins at kScanEnd - 1.
inline constexpr size_t kLocatorWindow =
    static_cast<size_t>(format::kScanEnd - 1 - format::kScanStart) + 8 + format::kMaxBasicHeaderSize;

enum class HeaderCandidate : uint8_t {
  kNone,      // no header id, or one whose header is refused
  kValid,     // a header id whose basic header passes its CRC
  kCutShort,  // the bytes end before the candidate could be judged
};
// What the locator makes of the size bytes at bytes, a possible header id.
HeaderCandidate header_candidate(const uint8_t* bytes, size_t size);

// What locate_in_window returns when it finds no header: archive offsets lie
// at kScanStart or beyond, so these two cannot be mistaken for one.
inline constexpr uint32_t kNoArchiveInWindow = 0;  // the extracting program reads on at kScanEnd + 1
inline constexpr uint32_t kFileEndsInScan = 1;     // the file ends before the scan could finish
// Scans window, the size bytes of the program file from kScanStart on (all
// kLocatorWindow of them, fewer when the file ends first), and returns the
// file offset of the header id it finds, or one of the two values above.
uint32_t locate_in_window(const uint8_t* window, size_t size);

}  // namespace ruvedi
