// The decoder's byte source over bytes held in memory: it hands out what is
// left and takes back what the decoder gives back. Header-only, so that the
// in-process benchmark can use it without the test library.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "decode/entry_decoder.h"

namespace ruvedi::test {

struct MemorySource {
  const std::vector<uint8_t>* bytes;
  size_t position;
};

inline size_t read_memory(void* context, uint8_t* buffer, size_t count) {
  auto* source = static_cast<MemorySource*>(context);
  size_t left = source->bytes->size() - source->position;
  if (count > left) count = left;
  if (count > 0) std::memcpy(buffer, source->bytes->data() + source->position, count);
  source->position += count;
  return count;
}

inline void give_back_memory(void* context, size_t count) { static_cast<MemorySource*>(context)->position -= count; }

inline ByteSource memory_byte_source(MemorySource& source) { return {&source, read_memory, give_back_memory}; }

}  // namespace ruvedi::test
