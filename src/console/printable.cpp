// The masked copies of names and paths that the program prints (see printable.h).
#include "console/printable.h"

namespace ruvedi {

namespace {
constexpr int kCopies = 3;
constexpr int kCapacity = 2048;  // the longest text shown: a command of 2047 bytes
char copies[kCopies][kCapacity];
int next_copy;
}  // namespace

bool starts_c1_control(const char* text) {
  // As signed bytes, 0x80 to 0x9F are -128 to -97; the zero after a C2 at
  // the end of the text is never taken.
  return static_cast<unsigned char>(text[0]) == 0xC2 && static_cast<signed char>(text[1]) < -0x60;
}

const char* printable(const char* text) {
  char* copy = copies[next_copy];
  next_copy = (next_copy + 1) % kCopies;
  int i = 0;
  for (; *text != 0 && i < kCapacity - 1; ++text, ++i) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (c < 0x20 || c == 0x7F) {
      c = '?';
    } else if (starts_c1_control(text)) {
      ++text;  // the pair shows as one '?'
      c = '?';
    }
    copy[i] = static_cast<char>(c);
  }
  copy[i] = 0;
  return copy;
}

}  // namespace ruvedi
