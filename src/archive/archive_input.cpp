// The archive reader: a window of the file in a static buffer.
//   buffer_start   file offset of buffer[0]
//   buffer_length  valid bytes in the buffer
//   next           index of the next byte to hand out (may equal buffer_length)
// The descriptor's own offset is always buffer_start + buffer_length, so a
// refill simply reads on; a seek outside the buffered span empties it and
// moves the descriptor. Positions past the end of the file are allowed, as
// with lseek: reads there meet the end of the file.
#include "archive/archive_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "platform/system_calls.h"

namespace ruvedi {

namespace {

int input_descriptor = -1;
uint8_t buffer[kArchiveBufferSize];
uint64_t buffer_start;
size_t buffer_length;
size_t next;
bool beyond_reach;  // the last seek failed: reads meet the end of the file until the next seek

// Empties the buffer, its start moved past what it held, then reads count
// bytes (at most) to where: the buffer itself, or for a large read the
// caller's memory, which saves a copy and most system calls. Either way the
// descriptor's offset stays buffer_start + buffer_length. Returns the count
// read, 0 at the end of the file.
size_t read_on(uint8_t* where, size_t count) {
  buffer_start += buffer_length;
  buffer_length = 0;
  next = 0;
  if (beyond_reach) return 0;
  long got;
  do got = sys::read(input_descriptor, where, count);
  while (got == -EINTR);
  if (got <= 0) return 0;
  if (where == buffer) {
    buffer_length = static_cast<size_t>(got);
  } else {
    buffer_start += static_cast<uint64_t>(got);
  }
  return static_cast<size_t>(got);
}

bool refill() { return read_on(buffer, sizeof buffer) > 0; }

}  // namespace

void open_archive_input(int descriptor) {
  input_descriptor = descriptor;
  beyond_reach = false;
  buffer_start = 0;
  buffer_length = 0;
  next = 0;
}

void close_archive_input() {
  if (input_descriptor >= 0) sys::close(input_descriptor);
  input_descriptor = -1;
}

bool archive_input_is_open() { return input_descriptor >= 0; }

int archive_get_byte() {
  if (next == buffer_length && !refill()) return -1;
  return buffer[next++];
}

size_t archive_read(uint8_t* destination, size_t count) {
  size_t done = 0;
  while (done < count) {
    if (next == buffer_length && count - done >= sizeof buffer) {
      size_t got = read_on(destination + done, count - done);
      if (got == 0) break;
      done += got;
      continue;
    }
    if (next == buffer_length && !refill()) break;
    size_t chunk = buffer_length - next;
    if (chunk > count - done) chunk = count - done;
    memcpy(destination + done, buffer + next, chunk);
    next += chunk;
    done += chunk;
  }
  return done;
}

void archive_seek(uint64_t position) {
  if (position >= buffer_start && position <= buffer_start + buffer_length) {
    next = static_cast<size_t>(position - buffer_start);
    return;
  }
  // A position the system refuses (beyond its largest file) lies past the end.
  beyond_reach = position > INT64_MAX || sys::seek(input_descriptor, static_cast<int64_t>(position), SEEK_SET) < 0;
  buffer_start = position;
  buffer_length = 0;
  next = 0;
}

void archive_skip(int64_t delta) {
  uint64_t here = archive_position();
  if (delta < 0 && static_cast<uint64_t>(-delta) > here) delta = -static_cast<int64_t>(here);
  archive_seek(here + static_cast<uint64_t>(delta));
}

uint64_t archive_position() { return buffer_start + next; }

uint8_t read_byte() {
  int c = archive_get_byte();
  if (c < 0) fatal_error("Can't read file!  Damaged file?");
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
