// The reference decoder of the test support library, which the compressor's
// tests trust, checked against archives made by an independent encoder (the
// conformance vectors in tests/data/vectors) and against hand-made streams it
// must accept or reject.
#include "support/reference_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/garble.h"
#include "pack/compressor/bit_writer.h"
#include "pack/compressor/compressor.h"
#include "pack/output/archive_writer.h"
#include "support/archive_entries.h"
#include "support/test_support.h"

namespace ruvedi::test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ReferenceDecoder, DecodesEveryConformanceVector) {
  const char* const kVectors[] = {"01-stored.vek",     "02-shapes.vek",  "03-blocks.vek",
                                  "04-code-forms.vek", "05-garbled.vek", "06-foreign.vek",
                                  "07-third-party.vek"};
  int compressed_entries = 0;
  for (const char* vector : kVectors) {
    const fs::path path = vectors_dir() / vector;
    const Bytes file = read_file(path);
    for (ArchiveEntry& entry : read_archive_entries(file, 14000)) {
      SCOPED_TRACE(std::string(vector) + " " + entry.name);
      if (entry.file_type == 3) continue;  // a directory has no data
      const size_t stored_size = entry.data.size();
      if (entry.flags & 0x01) garble(entry.data, "Secret-42", entry.modifier);
      if (entry.method == 0) {
        EXPECT_EQ(crc32_of(entry.data), entry.file_crc);
        continue;
      }
      ++compressed_entries;
      const ReferenceResult result = reference_decode(entry.data, entry.original_size);
      ASSERT_TRUE(result.ok) << result.error;
      EXPECT_EQ(crc32_of(result.bytes), entry.file_crc);
      // The stored data ends at most two bytes after the last bit used.
      EXPECT_LE(stored_size, (result.bits_consumed + 7) / 8 + 2);
    }
  }
  EXPECT_GT(compressed_entries, 0);
}

// Hand-made streams. Each starts with a block of `count` symbols whose
// pre-code and literal/length code are single-symbol forms.
Bytes stream(uint32_t count, uint32_t literal_symbol, void (*position_code)(pack::BitWriter&)) {
  pack::BitWriter out;
  out.put(count, 16);
  out.put(0, 5);  // pre-code: single symbol ...
  out.put(0, 5);  // ... 0
  out.put(0, 9);  // literal/length code: single symbol ...
  out.put(literal_symbol, 9);
  position_code(out);
  return out.finish();
}

void single_position_0(pack::BitWriter& out) {
  out.put(0, 5);
  out.put(0, 5);
}

TEST(ReferenceDecoder, SingleSymbolFormsCostNoBitsPerSymbol) {
  const ReferenceResult result = reference_decode(stream(3, 'A', single_position_0), 3);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.bytes, (Bytes{'A', 'A', 'A'}));
  EXPECT_EQ(result.bits_consumed, 16u + 10 + 18 + 10);
}

TEST(ReferenceDecoder, RejectsWhatNoEncoderMayWrite) {
  struct Case {
    const char* name;
    Bytes data;
    uint32_t size;
    const char* error;
  };
  const Case cases[] = {
      {"a position code of one length-1 symbol fills half the code space",
       stream(1, 'A',
              [](pack::BitWriter& out) {
                out.put(1, 5);  // one length ...
                out.put(1, 3);  // ... of 1
              }),
       1, "complete code"},
      {"a match as the first symbol reaches before the entry", stream(1, 256, single_position_0), 3,
       "before the start"},
      {"position 32767 lies beyond the window",
       stream(1, 256,
              [](pack::BitWriter& out) {
                out.put(0, 5);
                out.put(15, 5);       // single symbol 15: 14 extra bits per match
                out.put(0x3FFF, 14);  // the first match's extra bits: 16384 + 16383
              }),
       3, "beyond the window"},
  };
  for (const Case& c : cases) {
    const ReferenceResult result = reference_decode(c.data, c.size);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << c.name << ": " << result.error;
  }
}

}  // namespace
}  // namespace ruvedi::test
