// Damaged header blocks (see damaged_blocks.h): the writer's block, taken
// apart at its fixed places (id 0, size 2, basic header 4, CRC 4 + n, then
// the extended headers and the terminating 0) and put together again.
#include "support/damaged_blocks.h"

#include "archive/crc32.h"

namespace ruvedi::test {

namespace {

void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> damaged_basic_header(const pack::HeaderFields& h, const BlockFaults& faults) {
  if (faults.basic_header) return *faults.basic_header;
  std::vector<uint8_t> basic = pack::encode_basic_header(h);
  // It ends name NUL comment NUL.
  if (faults.omit_name_nul) basic.resize(basic.size() - h.comment.size() - 2);
  else if (faults.omit_comment_nul) basic.pop_back();
  return basic;
}

std::vector<uint8_t> damaged_header_block(const pack::HeaderFields& h, const BlockFaults& faults) {
  const std::vector<uint8_t> good = pack::encode_header_block(h);
  const size_t good_basic_size = good[2] | good[3] << 8;
  const std::vector<uint8_t> basic = damaged_basic_header(h, faults);
  std::vector<uint8_t> block;
  block.reserve(good.size() + basic.size());
  put(block, faults.id.value_or(0xEA60), 2);
  put(block, faults.size.value_or(static_cast<uint16_t>(basic.size())), 2);
  block.insert(block.end(), basic.begin(), basic.end());
  put(block, faults.crc.value_or(crc32_of(basic)), 4);
  block.insert(block.end(), good.begin() + static_cast<long>(4 + good_basic_size + 4), good.end());
  if (faults.truncate_to && *faults.truncate_to < block.size()) block.resize(*faults.truncate_to);
  return block;
}

void write_damaged_header(pack::ArchiveWriter& writer, const pack::HeaderFields& h, const BlockFaults& faults) {
  writer.write_data(damaged_header_block(h, faults));
}

}  // namespace ruvedi::test
