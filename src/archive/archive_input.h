// The program's own file, read as the archive: one buffered stream whose single
// position is shared by the locator, the header reader and the entry decoders.
#pragma once
#include <cstdint>
#include <cstdio>

namespace ruvedi {

inline constexpr int kArchiveBufferSize = 8192;

extern FILE* archive_input;

// Guarded reads: the end of the file or a read error ends the run with
// "Can't read file!  Damaged file?".
uint8_t read_byte();
uint16_t read_word();
uint32_t read_dword();

}  // namespace ruvedi
