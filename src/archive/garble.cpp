// The garble key stream (see garble.h). The position steps through the
// password and back to its start at its NUL; an empty password stays at its
// NUL, whose value 0 leaves the modifier alone as the key.
#include "archive/garble.h"

namespace ruvedi {

unsigned garble(uint8_t* bytes, size_t count, const char* password, uint8_t modifier, unsigned position) {
  for (size_t i = 0; i < count; ++i) {
    if (password[position] == '\0') position = 0;
    bytes[i] ^= static_cast<uint8_t>(modifier + static_cast<uint8_t>(password[position]));
    if (password[position] != '\0') ++position;
  }
  return position;
}

}  // namespace ruvedi
