// Assembling and checking the self-extracting layout (see sfx_layout.h).
#include "pack/sfx_layout.h"

#include <string>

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

std::optional<size_t> locate_archive_in(std::span<const uint8_t> file) {
  auto word_at = [&](size_t at) { return static_cast<uint32_t>(file[at] | (file[at + 1] << 8)); };
  for (size_t p = format::kScanStart; p < static_cast<size_t>(format::kScanEnd); ++p) {
    if (p + 4 > file.size()) return std::nullopt;
    if (file[p] != format::kHeaderIdLow || file[p + 1] != format::kHeaderIdHigh) continue;
    size_t n = word_at(p + 2);
    if (n > format::kMaxBasicHeaderSize) continue;
    if (p + 8 + n > file.size()) return std::nullopt;  // the extractor would stop at the end
    uint32_t stored = word_at(p + 4 + n) | (word_at(p + 6 + n) << 16);
    if (crc32_of(file.subspan(p + 4, n)) == stored) return p;
  }
  return std::nullopt;
}

}  // namespace ruvedi::pack
