// The program's own formatter against the C library's snprintf, for every
// kind of field the program prints: strings padded either way, characters,
// signed and unsigned numbers with widths and zero padding, long values, hex.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "console/print.h"

namespace ruvedi {
namespace {

// Both formatters write the same format and arguments into equal 256-byte buffers, so every case
// here must stay well under 256 characters or both results would be cut.
template <typename... Arguments>
void expect_same(const char* format, Arguments... arguments) {
  char expected[256];
  char actual[256];
  std::snprintf(expected, sizeof expected, format, arguments...);
  format_text(actual, sizeof actual, format, arguments...);
  EXPECT_STREQ(actual, expected) << "format \"" << format << "\"";
}

TEST(Print, FieldsMatchTheCLibrary) {
  for (const char* text : {"", "A", "README.TXT", "TWELVE.CHARS", "A-NAME-LONGER-THAN-12.TXT"}) {
    expect_same("[%s]", text);
    expect_same("[%-12s]", text);
    expect_same("[%-8s]", text);
    expect_same("[%4s]", text);
  }
  expect_same("%c%c%c", 'B', ' ', '+');
  // Several values are wider than some of their fields; for example, 100000 under "%5d" must print
  // all six digits rather than be cut to the width.
  for (int value : {0, 1, -1, 9, 42, 99, 100, 999, 1000, 65535, 99999, 100000, -32768, INT_MAX, INT_MIN}) {
    expect_same("[%d] [%5d] [%2d] [%4d]", value, value, value, value);
    // The five backspaces after the escaped percent are plain bytes that must be copied through
    // unchanged.
    expect_same("%4d%%\b\b\b\b\b", value);
  }
  for (unsigned value : {0u, 5u, 10u, 999u, 1000u, 1980u, 4294967295u}) {
    // Zero padding only fills up to the width; for example, 1980 under "%02u" still prints "1980".
    expect_same("[%u] [%03u] [%04u] [%02u]", value, value, value, value);
  }
  for (long value : {0L, 1L, 4294967295L, 1234567890L, 12345678901L, -5L, LONG_MAX, LONG_MIN}) {
    expect_same("[%10ld] [%ld]", value, value);
  }
  for (unsigned long value : {0UL, 0xABCUL, 0xCBF43926UL, 0xFFFFFFFFUL, ULONG_MAX}) {
    expect_same("[%08lX] [%lX]", value, value);
  }
  // A mixed line of many fields checks that arguments of different types stay in step across one
  // call.
  expect_same("%10ld %10ld %u.%03u %s %08lX %4s %c%c%u%c\n", 12345L, 6789L, 0u, 550u, "93-05-12 10:20:30",
              0x1A2B3C4DUL, "A--W", 'B', '+', 1u, ' ');
  expect_same("100%% done");
}

// Eight bytes hold seven characters and the terminator, so "ABCDEF-12345" becomes "ABCDEF-". A
// size of 1 leaves room for the terminator alone.
TEST(Print, TextIsCutToItsBuffer) {
  char text[8];
  format_text(text, sizeof text, "%s-%d", "ABCDEF", 12345);
  EXPECT_STREQ(text, "ABCDEF-");
  format_text(text, 1, "%s", "ABC");
  EXPECT_STREQ(text, "");
}

}  // namespace
}  // namespace ruvedi
