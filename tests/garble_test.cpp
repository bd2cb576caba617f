// The garble key stream of archive/garble.h, which the extracting program,
// the packer and the tests share: against keys worked out by hand, its own
// inverse, the empty password, and data taken in pieces.
#include "archive/garble.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/sample_data.h"

namespace ruvedi {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(Garble, KeyIsModifierPlusPasswordCharacter) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* password;
    uint8_t modifier;
    Bytes garbled;
  };
  const Case cases[] = {
      {"keys cycle through the password", Bytes(5, 0), "ab", 1, {'b', 'c', 'b', 'c', 'b'}},
      {"the sum keeps its low 8 bits", {0x00, 0xFF}, "\xF0", 0x20, {0x10, 0xEF}},
      // The reader keys an entry marked garbled even without a password: with
      // the modifier alone.
      {"an empty password keys with the modifier", {0x00, 0x0F, 0xFF}, "", 0x55, {0x55, 0x5A, 0xAA}},
      {"modifier 0 keys with the password alone", {0x00, 0x01}, "A", 0, {0x41, 0x40}},
  };
  for (const Case& c : cases) {
    Bytes bytes = c.bytes;
    garble(bytes, c.password, c.modifier);
    EXPECT_EQ(bytes, c.garbled) << c.what;
  }
}

TEST(Garble, IsItsOwnInverse) {
  const Bytes original = test::random_bytes(1000, 6);
  Bytes bytes = original;
  garble(bytes, "Secret-42", 0x9C);
  EXPECT_NE(bytes, original);
  garble(bytes, "Secret-42", 0x9C);
  EXPECT_EQ(bytes, original);
}

// The extracting program keys its input chunk by chunk and the packer part by
// part: any split gives the bytes of one pass over the whole.
TEST(Garble, DataInPiecesIsKeyedAsWhole) {
  const Bytes original = test::random_bytes(100, 9);
  for (const char* password : {"", "k", "Secret-42"}) {
    Bytes whole = original;
    garble(whole, password, 0x31);
    for (size_t split : {size_t{0}, size_t{1}, size_t{8}, size_t{9}, size_t{10}, size_t{99}, size_t{100}}) {
      Bytes pieces = original;
      unsigned position = garble(pieces.data(), split, password, 0x31, 0);
      garble(pieces.data() + split, pieces.size() - split, password, 0x31, position);
      EXPECT_EQ(pieces, whole) << "'" << password << "' split at " << split;
    }
  }
}

}  // namespace
}  // namespace ruvedi
