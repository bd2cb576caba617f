// Decoding one entry's data, stored or compressed: the decoder as a unit.
//
// The caller hands over everything the decoder needs: the entry's header, the
// password, where the archive bytes come from, where the decoded bytes go and
// how progress is shown. The decoder counts no errors, polls no break and
// knows nothing of text entries; it returns what happened, the CRC-32 of the
// bytes it produced and how many archive bytes it took.
//
// What stays the same from one entry to the next is the 26624-byte window:
// zeros at start-up, then as the last decoded entry left it (see
// entry_decoder.cpp for how it is kept).
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/header_reader.h"

namespace ruvedi {

// The archive stream from the entry's first data byte on.
struct ByteSource {
  void* context;
  // Copies up to count bytes into buffer; fewer only at the end of the file
  // (or on a read error, which the format treats the same way).
  size_t (*read)(void* context, uint8_t* buffer, size_t count);
  // Moves the stream back over the last count bytes read, which the entry did not use.
  void (*give_back)(void* context, size_t count);
};

// Where decoded bytes go: called once per 26624-byte window (and once for the
// last, partial one), in order. It may end the program (a full disk, a break).
struct OutputSink {
  void* context;
  void (*write)(void* context, const uint8_t* bytes, size_t count);
};

// The progress display: called with the count of bytes done at the points
// where the program shows it; nullptr when no progress is shown.
struct ProgressRule {
  void* context;
  void (*show)(void* context, uint32_t done);
};

struct DecodeRequest {
  const EntryHeader* header;  // method, sizes, garbling
  const char* password;       // keys a garbled entry; "" keys with the modifier alone
  ByteSource source;
  OutputSink sink;
  ProgressRule progress;
};

enum class DecodeOutcome : uint8_t {
  kDecoded,     // every byte produced; the caller compares the CRC
  kBadData,     // "Bad file data": the codes cannot be decoded
  kReadFailed,  // a stored entry's data ends before its size
};

struct DecodeResult {
  DecodeOutcome outcome;
  uint32_t crc;          // CRC-32 of the bytes produced, complemented as stored in headers
  uint32_t bytes_taken;  // archive bytes used, never more than compressed_size
};

DecodeResult decode_entry(const DecodeRequest& request);

// The window as the next entry will see it, in array order.
const uint8_t* decoder_window();
// Back to the start-up state: a window of zeros.
void clear_decoder_window();

}  // namespace ruvedi
