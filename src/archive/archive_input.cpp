// Guarded reads of the archive stream: every header field comes through here,
// so the end of the file inside a header is caught in one place.
#include "archive/archive_input.h"

#include "console/console.h"

namespace ruvedi {

FILE* archive_input;

uint8_t read_byte() {
  int c = getc(archive_input);
  if (c == EOF) fatal_error("Can't read file!  Damaged file?");
  return static_cast<uint8_t>(c);
}

uint16_t read_word() {
  uint16_t low = read_byte();
  return static_cast<uint16_t>(low | (read_byte() << 8));
}

uint32_t read_dword() {
  uint32_t low = read_word();
  return low | (static_cast<uint32_t>(read_word()) << 16);
}

}  // namespace ruvedi
