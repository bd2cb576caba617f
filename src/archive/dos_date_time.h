// The DOS date-time of the archive's headers: 32 bits of local time, the date
// in the high half, the time in the low:
//   bits 31..25 year - 1980, 24..21 month 1..12, 20..16 day 1..31,
//   bits 15..11 hours, 10..5 minutes, 4..0 seconds / 2.
// It covers 1980..2107 in 2-second steps. Packing and unpacking the field
// live here, once, for the extracting program, the packer and the tests; the
// local time behind it comes from platform/local_time.
#pragma once
#include <cstdint>

#include "platform/local_time.h"

namespace ruvedi {

// The fields as stored, none of them checked: a month may read 0 or 15, a
// second 62. Always inlined: in the extracting program a call and the
// structure it returns cost more than the shifts.
[[gnu::always_inline]] constexpr platform::LocalTime dos_date_time_fields(uint32_t value) {
  return {static_cast<int>(value >> 25) + 1980,       static_cast<int>((value >> 21) & 0x0F),
          static_cast<int>((value >> 16) & 0x1F),     static_cast<int>((value >> 11) & 0x1F),
          static_cast<int>((value >> 5) & 0x3F),      static_cast<int>(value & 0x1F) * 2};
}

// The DOS date-time of fields within the ranges above; an odd second is
// stored as the even one below it.
constexpr uint32_t dos_date_time_of(const platform::LocalTime& local) {
  return static_cast<uint32_t>(local.year - 1980) << 25 | static_cast<uint32_t>(local.month) << 21 |
         static_cast<uint32_t>(local.day) << 16 | static_cast<uint32_t>(local.hour) << 11 |
         static_cast<uint32_t>(local.minute) << 5 | static_cast<uint32_t>(local.second / 2);
}

// The moment (seconds since the epoch) a DOS date-time stands for. Fields out
// of range (month 0 or 13, day 0 or 31 in April, hour 24...) carry over as on
// a calendar, so every date-time, 0 included, is a defined moment.
int64_t dos_date_time_to_unix(uint32_t dos_date_time);
// The DOS date-time of a moment; 0 for one outside 1980..2107.
uint32_t unix_to_dos_date_time(int64_t seconds);

}  // namespace ruvedi
