// The program's own file, read as the archive: one buffered reader whose single
// position is shared by the locator, the header reader and the entry decoders.
// It reads through its own static buffer with read(2) and lseek(2); seeks
// inside the buffered span cost nothing, which the locator's scan relies on.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvedi {

inline constexpr int kArchiveBufferSize = 8192;

// Starts reading an open descriptor from its beginning; the reader owns it.
void open_archive_input(int descriptor);
void close_archive_input();
bool archive_input_is_open();

// The next byte, or -1 at the end of the file (a read error counts as the end).
int archive_get_byte();
// Up to count bytes into the caller's buffer; fewer only at the end of the file.
size_t archive_read(uint8_t* buffer, size_t count);
// Moves to an absolute position, or by delta from the current one (a decoder
// that read ahead gives its unused bytes back with a negative delta).
void archive_seek(uint64_t position);
void archive_skip(int64_t delta);
uint64_t archive_position();

// Guarded reads: the end of the file or a read error ends the run with
// "Can't read file!  Damaged file?".
uint8_t read_byte();
uint16_t read_word();
uint32_t read_dword();

}  // namespace ruvedi
