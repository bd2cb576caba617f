// Header blocks damaged on purpose, for the tests of what the extracting
// program makes of them. The packer's writer knows nothing of faults: a
// damaged block is the writer's good block, changed where the fault says.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "pack/output/archive_writer.h"

namespace ruvedi::test {

// Faults to put into one header block.
struct BlockFaults {
  std::optional<uint16_t> id;           // written instead of 0xEA60
  std::optional<uint16_t> size;         // written instead of the true basic header size
  std::optional<uint32_t> crc;          // written instead of the true CRC
  std::optional<std::vector<uint8_t>> basic_header;  // these bytes instead of the encoded ones
  std::optional<size_t> truncate_to;    // keep only this many bytes of the block
  bool omit_name_nul = false;           // no NUL after the name (and no comment)
  bool omit_comment_nul = false;        // no NUL after the comment
};

// The basic header of h with the faults that concern it (basic_header,
// omit_name_nul, omit_comment_nul).
std::vector<uint8_t> damaged_basic_header(const pack::HeaderFields& h, const BlockFaults& faults);
// The header block of h with every fault: the CRC is that of the basic header
// as damaged, unless the faults give one.
std::vector<uint8_t> damaged_header_block(const pack::HeaderFields& h, const BlockFaults& faults);
// Writes that block where the writer would write a header.
void write_damaged_header(pack::ArchiveWriter& writer, const pack::HeaderFields& h, const BlockFaults& faults);

}  // namespace ruvedi::test
