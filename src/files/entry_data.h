// An entry's data through the decoder, for the test and extract actions: the
// byte count, the progress display, the verdict.
#pragma once
#include <cstdint>

#include "files/entry_outcome.h"

namespace ruvedi {

// What decoding needs of the run's settings.
struct DecodeSettings {
  char password[512];    // exactly as typed
  uint16_t ungarble;     // g: garbled entries are decoded, with password
  uint16_t no_progress;  // i: no progress display
};

// Prints "%10ld bytes, ", decodes the current entry's data into
// the open output file (or nowhere while testing), then "OK   " or "Data error!".
// Bad data, a short stored entry and a failed write end the run. kDone when
// the CRC matched, else kDamaged.
EntryOutcome decode_entry_data(const DecodeSettings& settings);

// The longest target of a symbolic link (PATH_MAX less its terminating zero).
inline constexpr uint32_t kMaxLinkTarget = 4095;
// Decodes the current entry's data, a link's target, into target (room for
// kMaxLinkTarget bytes and a zero), printing nothing. True when it is 1 to
// kMaxLinkTarget bytes without a zero byte among them and its CRC matches.
bool decode_link_target(const DecodeSettings& settings, char* target);

}  // namespace ruvedi
