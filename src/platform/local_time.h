// Local time without the C library: the time zone comes from the TZ variable
// or /etc/localtime, read as a compiled zone file (TZif) or a POSIX rule.
//   TZ unset          /etc/localtime
//   TZ empty          UTC
//   TZ=[:]/path       that zone file
//   TZ=[:]Area/City   that file under $TZDIR or /usr/share/zoneinfo
//   TZ=EST5EDT,M3.2.0,M11.1.0  the rule itself, when no such file exists
// Anything that cannot be read or understood means UTC.
#pragma once
#include <cstdint>

namespace ruvedi::platform {

struct LocalTime {
  int year;    // e.g. 1993
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..59
};

// Fields outside their ranges carry over, as with mktime: month 0 is December
// of the year before, day 0 the last day of the month before, and so on.
int64_t local_time_to_unix(const LocalTime& local);
void unix_to_local_time(int64_t seconds, LocalTime* local);
// Seconds east of UTC of local time at a moment (seconds since the epoch).
int32_t local_offset_at(int64_t seconds);

// The zone is read once, at the first conversion; this reads it again (after TZ changed).
void reload_time_zone();

}  // namespace ruvedi::platform
