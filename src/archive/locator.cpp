// Finding the archive in a program file (see locator.h).
#include "archive/locator.h"

#include "archive/crc32.h"

namespace ruvedi {

namespace {

uint32_t word_at(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t dword_at(const uint8_t* p) {
  return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

// Tests the id, then the size word, then the whole basic header and CRC, so kCutShort comes only
// when every byte present still fits a header; an n above 2600 is refused before its length is
// asked for.
HeaderCandidate header_candidate(const uint8_t* bytes, size_t size) {
  if (size < 2) return HeaderCandidate::kCutShort;
  if (bytes[0] != format::kHeaderIdLow || bytes[1] != format::kHeaderIdHigh) return HeaderCandidate::kNone;
  if (size < 4) return HeaderCandidate::kCutShort;
  const uint32_t n = word_at(bytes + 2);
  if (n > format::kMaxBasicHeaderSize) return HeaderCandidate::kNone;
  // Example: n = 2600 needs 2608 bytes: id 2, size 2, header 2600, CRC 4.
  if (size < 8 + n) return HeaderCandidate::kCutShort;
  // The stored CRC is the complement of the register run over just the n basic header bytes.
  return ~crc32_update(kCrcPreset, bytes + 4, n) == dword_at(bytes + 4 + n) ? HeaderCandidate::kValid
                                                                          : HeaderCandidate::kNone;
}

uint32_t locate_in_window(const uint8_t* window, size_t size) {
  // 11000 offsets; a hit at p = 0 returns file offset 14000.
  constexpr size_t kScanLength = format::kScanEnd - format::kScanStart;
  for (size_t p = 0; p < kScanLength; ++p) {
    // A candidate cut short may also be a byte without the one read after it.
    switch (header_candidate(window + p, size - p)) {
      case HeaderCandidate::kValid:
        return static_cast<uint32_t>(format::kScanStart + p);
      case HeaderCandidate::kCutShort:
        // Stops at once: every later offset has even fewer bytes to be judged on.
        return kFileEndsInScan;
      case HeaderCandidate::kNone:
        break;
    }
  }
  return kNoArchiveInWindow;
}

}  // namespace ruvedi
