// Assembling and checking the self-extracting layout (see sfx_layout.h); the
// checks are the extracting program's own locator (archive/locator.h).
#include "pack/output/sfx_layout.h"

#include <algorithm>
#include <string>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/locator.h"
#include "pack/pack_error.h"

namespace ruvedi::pack {

// Builds and checks the start of a self-extracting file. archive_offset_for decides where the main
// header goes. For a stub of at most kMaxStubSize bytes it goes after the stub, which is
// zero-padded to kScanStart. For a longer stub it goes into the stub's marked region. sfx_head
// then lays the bytes out that way. In a long stub, the bytes after the header become one extended
// header. The locator functions run the extractor's own scan over finished bytes, so a layout is
// judged exactly as the extractor will judge it.
void check_stub_size(size_t stub_size, const std::string& stub_name) {
  if (stub_size > static_cast<size_t>(format::kMaxStubSize))
    throw PackError("the stub " + stub_name + " is " + std::to_string(stub_size) +
                    " bytes long; the archive must begin before offset " +
                    std::to_string(format::kScanEnd) + ", so at most " +
                    std::to_string(format::kMaxStubSize) + " bytes fit");
}

std::vector<uint8_t> sfx_prefix(std::span<const uint8_t> stub) {
  std::vector<uint8_t> prefix(stub.begin(), stub.end());
  if (prefix.size() < static_cast<size_t>(format::kScanStart))
    prefix.resize(static_cast<size_t>(format::kScanStart), 0);
  return prefix;
}

std::optional<size_t> archive_region_in(std::span<const uint8_t> stub) {
  const std::string_view mark = format::kArchiveRegionMark;
  // A mark may start no later than kScanEnd - 1, so the search runs mark.size() - 1 bytes past
  // kScanEnd, but never past the stub's end.
  const size_t window_end = std::min(stub.size(), static_cast<size_t>(format::kScanEnd) - 1 + mark.size());
  // Also keeps begin inside the stub when the stub ends before kScanStart.
  if (window_end <= static_cast<size_t>(format::kScanStart)) return std::nullopt;
  auto begin = stub.begin() + format::kScanStart;
  auto found = std::search(begin, stub.begin() + window_end, mark.begin(), mark.end());
  if (found == stub.begin() + window_end) return std::nullopt;
  return static_cast<size_t>(found - stub.begin());
}

size_t archive_offset_for(std::span<const uint8_t> stub, const std::string& stub_name) {
  // Example: a 9000-byte stub puts the archive at 14000, and a 20000-byte stub puts it at 20000.
  if (stub.size() <= static_cast<size_t>(format::kMaxStubSize))
    return std::max(stub.size(), static_cast<size_t>(format::kScanStart));
  std::optional<size_t> region = archive_region_in(stub);
  // The stub is longer than kMaxStubSize here, so this call always throws; *region below is
  // reached only when a region exists.
  if (!region) check_stub_size(stub.size(), stub_name);  // throws: no room either way
  // The spanning extended header holds at least one byte (a size of 0 would
  // end the extended headers) and at most 65535.
  const size_t after = stub.size() - *region;
  if (after < static_cast<size_t>(format::kArchiveRegionSize) + 1 || after - 10 > 65535)
    throw PackError("the stub " + stub_name + " has its archive region at offset " + std::to_string(*region) +
                    ", with " + std::to_string(after) + " bytes from there to its end; between " +
                    std::to_string(format::kArchiveRegionSize + 1) + " and 65545 are needed");
  return *region;
}

std::vector<uint8_t> sfx_head(std::span<const uint8_t> stub, std::span<const uint8_t> main_header_block) {
  std::vector<uint8_t> head;
  if (stub.size() <= static_cast<size_t>(format::kMaxStubSize)) {
    head = sfx_prefix(stub);
    head.insert(head.end(), main_header_block.begin(), main_header_block.end());
    return head;
  }
  // The main header (id to CRC) in the region, the size word of the stub's
  // rest after it; then that rest's CRC and the block's own extended headers.
  const size_t region = *archive_region_in(stub);
  // Id (2), size word (2), n basic header bytes and CRC (4) make 8 + n, with n read little-endian
  // from bytes 2 and 3.
  const size_t header_end = 8 + (main_header_block[2] | size_t{main_header_block[3]} << 8);
  head.assign(stub.begin(), stub.end());
  // Overwrites the region in place, so the head is as long as the stub.
  std::copy(main_header_block.begin(), main_header_block.begin() + header_end, head.begin() + region);
  const size_t rest = region + header_end + 2;
  const size_t rest_size = head.size() - rest;
  // The rest of the stub, from after this size word to its end, becomes the extended header's m
  // bytes.
  head[rest - 2] = static_cast<uint8_t>(rest_size);
  head[rest - 1] = static_cast<uint8_t>(rest_size >> 8);
  const uint32_t crc = crc32_of(std::span<const uint8_t>(head).subspan(rest));
  for (int shift = 0; shift < 32; shift += 8) head.push_back(static_cast<uint8_t>(crc >> shift));
  // Skips the part already copied into the region; what remains is the block's own extended
  // headers and its terminating 0.
  head.insert(head.end(), main_header_block.begin() + header_end, main_header_block.end());
  return head;
}

size_t header_block_length(std::span<const uint8_t> archive) {
  auto word_at = [&](size_t at) { return size_t{archive[at]} | size_t{archive[at + 1]} << 8; };
  // Example: with n = 30 and one 5-byte extended header, at goes 38, then 38 + 2 + 5 + 4 = 49,
  // where a zero word stops the loop, and 51 is returned.
  size_t at = 8 + word_at(2);
  for (size_t m; (m = word_at(at)) != 0;) at += 2 + m + 4;
  return at + 2;
}

std::optional<size_t> locate_archive_in(std::span<const uint8_t> file) {
  if (file.size() < static_cast<size_t>(format::kScanStart)) return std::nullopt;
  std::span<const uint8_t> window = file.subspan(static_cast<size_t>(format::kScanStart));
  const uint32_t found = locate_in_window(window.data(), std::min(window.size(), kLocatorWindow));
  // Both sentinels mean nothing found, including a file that ends before the scan could finish.
  if (found == kNoArchiveInWindow || found == kFileEndsInScan) return std::nullopt;
  return found;
}

bool bare_archive_in(std::span<const uint8_t> file) {
  // Checks offset 0 only, with no scan window.
  return header_candidate(file.data(), file.size()) == HeaderCandidate::kValid;
}

}  // namespace ruvedi::pack
