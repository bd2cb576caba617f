// Assembling and checking the self-extracting layout (see sfx_layout.h); the
// checks are the extracting program's own locator (archive/locator.h).
#include "pack/sfx_layout.h"

#include <algorithm>
#include <string>

#include "archive/format.h"
#include "archive/locator.h"
#include "pack/pack_error.h"

namespace ruvedi::pack {

void check_stub_size(size_t stub_size, const std::string& stub_name) {
  // The limit is format::kMaxStubSize.
  if (stub_size > static_cast<size_t>(format::kMaxStubSize))
    throw PackError("the stub " + stub_name + " is " + std::to_string(stub_size) +
                    " bytes long; the archive must begin before offset " +
                    std::to_string(format::kScanEnd) + ", so at most " +
                    std::to_string(format::kMaxStubSize) + " bytes fit");
}

std::vector<uint8_t> sfx_prefix(std::span<const uint8_t> stub) {
  std::vector<uint8_t> prefix(stub.begin(), stub.end());
  // Padding with zeros up to kScanStart keeps the archive from beginning before the scan window. A
  // longer stub is returned as it is, and the archive follows it directly.
  if (prefix.size() < static_cast<size_t>(format::kScanStart))
    prefix.resize(static_cast<size_t>(format::kScanStart), 0);
  return prefix;
}

std::optional<size_t> locate_archive_in(std::span<const uint8_t> file) {
  // A file that ends before kScanStart has no window to search.
  if (file.size() < static_cast<size_t>(format::kScanStart)) return std::nullopt;
  std::span<const uint8_t> window = file.subspan(static_cast<size_t>(format::kScanStart));
  // The search covers at most kLocatorWindow bytes past kScanStart, as the extractor's own scan
  // does.
  const uint32_t found = locate_in_window(window.data(), std::min(window.size(), kLocatorWindow));
  // Both the no-archive result and a file that ends inside the scan count as not found.
  if (found == kNoArchiveInWindow || found == kFileEndsInScan) return std::nullopt;
  return found;
}

bool bare_archive_in(std::span<const uint8_t> file) {
  // Only offset 0 is tested, over all the given bytes.
  return header_candidate(file.data(), file.size()) == HeaderCandidate::kValid;
}

}  // namespace ruvedi::pack
