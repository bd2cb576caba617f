// The masked copies of names and paths that the program prints (see printable.h).
#include "console/printable.h"

namespace ruvedi {

namespace {
constexpr int kCopies = 3;
constexpr int kCapacity = 512;
char copies[kCopies][kCapacity];
int next_copy;
}  // namespace

const char* printable(const char* text) {
  char* copy = copies[next_copy];
  next_copy = (next_copy + 1) % kCopies;
  int i = 0;
  for (; text[i] != 0 && i < kCapacity - 1; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    copy[i] = (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  }
  copy[i] = 0;
  return copy;
}

}  // namespace ruvedi
