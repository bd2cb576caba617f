// Assembling and checking the self-extracting layout (see sfx_layout.h).
#include "pack/sfx_layout.h"

#include <string>

#include "archive/crc32.h"
#include "archive/format.h"
#include "pack/archive_writer.h"
#include "pack/pack_error.h"

namespace ruvedi::pack {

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

namespace {

enum class HeaderCandidate { kNone, kValid, kCutShort };

// What the extractor makes of the bytes at p: a basic header whose CRC holds,
// no header, or a header id whose header runs past the end of the bytes.
HeaderCandidate header_candidate_at(std::span<const uint8_t> file, size_t p) {
  auto word_at = [&](size_t at) { return static_cast<uint32_t>(file[at] | (file[at + 1] << 8)); };
  if (p + 4 > file.size()) return HeaderCandidate::kCutShort;
  if (file[p] != format::kHeaderIdLow || file[p + 1] != format::kHeaderIdHigh)
    return HeaderCandidate::kNone;
  size_t n = word_at(p + 2);
  if (n > format::kMaxBasicHeaderSize) return HeaderCandidate::kNone;
  if (p + 8 + n > file.size()) return HeaderCandidate::kCutShort;
  uint32_t stored = word_at(p + 4 + n) | (word_at(p + 6 + n) << 16);
  return crc32_of(file.subspan(p + 4, n)) == stored ? HeaderCandidate::kValid
                                                     : HeaderCandidate::kNone;
}

}  // namespace

std::optional<size_t> locate_archive_in(std::span<const uint8_t> file) {
  for (size_t p = format::kScanStart; p < static_cast<size_t>(format::kScanEnd); ++p) {
    switch (header_candidate_at(file, p)) {
      case HeaderCandidate::kValid: return p;
      case HeaderCandidate::kCutShort: return std::nullopt;  // the extractor would stop at the end
      case HeaderCandidate::kNone: break;
    }
  }
  return std::nullopt;
}

bool bare_archive_in(std::span<const uint8_t> file) {
  return header_candidate_at(file, 0) == HeaderCandidate::kValid;
}

}  // namespace ruvedi::pack
