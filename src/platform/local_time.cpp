// Local time from a compiled zone file (TZif, versions 2 to 4) or a POSIX
// rule string, read once into static storage.
//
// A zone file holds a table of transition times, each naming the offset from
// UTC that applies from then on, and (version 2 on) a POSIX rule for the
// times after the last transition; the table of version 2 on has 64-bit
// times and replaces the 32-bit one in front of it. Before the first
// transition the first offset of the table applies. Files of version 1 (no
// 64-bit table; none made since 2005) are not read. Leap-second tables are
// stepped over: the program's dates are whole seconds of civil time.
//
// POSIX rule: std offset [dst [offset] [,start[/time],end[/time]]], offsets
// positive west of Greenwich, names alphabetic or quoted in <...>; a start
// or end is Mm.w.d (weekday d of week w of month m, week 5 the last), Jn
// (day n of 1..365, February 29 never counted) or n (day n of 0..365).
#include "platform/local_time.h"

#include <fcntl.h>

#include <cstring>

#include "platform/code_placement.h"
#include "platform/program.h"
#include "platform/system_calls.h"

namespace ruvedi::platform {

namespace {

constexpr int kMaxTransitions = 4096;
constexpr int kMaxTypes = 256;
constexpr int64_t kDay = 86400;

// One end of summer time in a POSIX rule.
struct RuleDate {
  char kind;  // 'M', 'J', or 'D' for a zero-based day of the year
  int month, week, weekday, day;
  int32_t time;  // seconds after local midnight
};

struct Zone {
  bool loaded;
  int transition_count;
  int64_t transition_times[kMaxTransitions];
  uint8_t transition_types[kMaxTransitions];
  int type_count;
  int32_t type_offsets[kMaxTypes];  // seconds east of UTC
  bool has_rule;
  bool has_summer;
  int32_t standard_offset, summer_offset;
  RuleDate summer_start, summer_end;
};

Zone zone;
uint8_t file_data[65536];

RUVEDI_AFTER_REGION int64_t floor_divide(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar; the
// month may lie outside 1..12 and carries into the year.
RUVEDI_AFTER_REGION int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
  int64_t carried_years = floor_divide(month - 1, 12);
  year += carried_years;
  month -= carried_years * 12;
  year -= month <= 2;
  int64_t era = floor_divide(year, 400);
  int64_t year_of_era = year - era * 400;
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

RUVEDI_AFTER_REGION void civil_from_days(int64_t days, LocalTime* out) {
  days += 719468;
  int64_t era = floor_divide(days, 146097);
  int64_t day_of_era = days - era * 146097;
  int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t shifted_month = (5 * day_of_year + 2) / 153;
  out->day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  out->month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  out->year = static_cast<int>(year_of_era + era * 400 + (out->month <= 2 ? 1 : 0));
}

RUVEDI_AFTER_REGION bool is_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The day (days since the epoch) on which a rule date falls in a year.
RUVEDI_AFTER_REGION int64_t rule_day(const RuleDate& rule, int64_t year) {
  int64_t january_first = days_from_civil(year, 1, 1);
  if (rule.kind == 'J') return january_first + rule.day - 1 + (is_leap_year(year) && rule.day >= 60 ? 1 : 0);
  if (rule.kind == 'D') return january_first + rule.day;
  int64_t first = days_from_civil(year, rule.month, 1);
  int64_t month_length = days_from_civil(year, rule.month + 1, 1) - first;
  int64_t first_weekday = ((first + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
  int64_t day = (rule.weekday - first_weekday + 7) % 7 + (rule.week - 1) * 7;
  while (day >= month_length) day -= 7;  // week 5: the last such weekday
  return first + day;
}

RUVEDI_AFTER_REGION int32_t rule_offset(int64_t seconds) {
  if (!zone.has_summer) return zone.standard_offset;
  LocalTime date;
  civil_from_days(floor_divide(seconds + zone.standard_offset, kDay), &date);
  // Each end is given in the local time in force just before it.
  int64_t start = rule_day(zone.summer_start, date.year) * kDay + zone.summer_start.time - zone.standard_offset;
  int64_t end = rule_day(zone.summer_end, date.year) * kDay + zone.summer_end.time - zone.summer_offset;
  bool summer = start < end ? seconds >= start && seconds < end : !(seconds >= end && seconds < start);
  return summer ? zone.summer_offset : zone.standard_offset;
}

RUVEDI_AFTER_REGION int32_t offset_at(int64_t seconds) {
  int count = zone.transition_count;
  if (zone.has_rule && (count == 0 || seconds >= zone.transition_times[count - 1])) return rule_offset(seconds);
  if (count == 0 || seconds < zone.transition_times[0]) return zone.type_count > 0 ? zone.type_offsets[0] : 0;
  int low = 0, high = count - 1;  // the last transition at or before seconds
  while (low < high) {
    int middle = (low + high + 1) / 2;
    if (zone.transition_times[middle] <= seconds)
      low = middle;
    else
      high = middle - 1;
  }
  return zone.type_offsets[zone.transition_types[low]];
}

// --- POSIX rules -----------------------------------------------------------

RUVEDI_AFTER_REGION bool parse_number(const char*& p, int* value) {
  if (*p < '0' || *p > '9') return false;
  int n = 0;
  while (*p >= '0' && *p <= '9' && n < 100000) n = n * 10 + (*p++ - '0');
  *value = n;
  return true;
}

RUVEDI_AFTER_REGION bool parse_name(const char*& p) {
  const char* start = p;
  if (*p == '<') {
    while (*p && *p != '>') ++p;
    if (*p != '>') return false;
    ++p;
    return p - start >= 5;  // '<', three characters, '>'
  }
  while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) ++p;
  return p - start >= 3;
}

// [+|-]hh[:mm[:ss]] in seconds.
RUVEDI_AFTER_REGION bool parse_time(const char*& p, int32_t* seconds) {
  int sign = *p == '-' ? -1 : 1;
  if (*p == '+' || *p == '-') ++p;
  int32_t total = 0;
  for (int unit = 3600;; unit /= 60) {
    int n;
    if (!parse_number(p, &n)) return false;
    total += n * unit;
    if (unit == 1 || *p != ':') break;
    ++p;
  }
  *seconds = sign * total;
  return true;
}

RUVEDI_AFTER_REGION bool parse_rule_date(const char*& p, RuleDate* rule) {
  rule->time = 2 * 3600;
  if (*p == 'M') {
    ++p;
    rule->kind = 'M';
    if (!parse_number(p, &rule->month) || *p++ != '.' || !parse_number(p, &rule->week) || *p++ != '.' ||
        !parse_number(p, &rule->weekday))
      return false;
    if (rule->month < 1 || rule->month > 12 || rule->week < 1 || rule->week > 5 || rule->weekday > 6) return false;
  } else {
    rule->kind = 'D';
    if (*p == 'J') {
      ++p;
      rule->kind = 'J';
    }
    if (!parse_number(p, &rule->day) || rule->day > 365 || (rule->kind == 'J' && rule->day < 1)) return false;
  }
  if (*p == '/') {
    ++p;
    if (!parse_time(p, &rule->time)) return false;
  }
  return true;
}

RUVEDI_AFTER_REGION bool parse_posix_rule(const char* p) {
  int32_t west;
  if (!parse_name(p) || !parse_time(p, &west)) return false;
  zone.standard_offset = -west;
  zone.has_summer = false;
  if (*p != 0) {
    if (!parse_name(p)) return false;
    zone.summer_offset = zone.standard_offset + 3600;
    if (*p != 0 && *p != ',') {
      if (!parse_time(p, &west)) return false;
      zone.summer_offset = -west;
    }
    if (*p == 0) p = ",M3.2.0,M11.1.0";  // summer time without dates: the customary ones
    if (*p++ != ',' || !parse_rule_date(p, &zone.summer_start) || *p++ != ',' ||
        !parse_rule_date(p, &zone.summer_end) || *p != 0)
      return false;
    zone.has_summer = true;
  }
  zone.has_rule = true;
  return true;
}

// --- zone files ------------------------------------------------------------

uint32_t big_endian_32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Reads the 64-bit part of a zone file of version 2 or later (every zone file
// made since 2005); the 32-bit part in front of it is stepped over.
RUVEDI_AFTER_REGION bool parse_zone_file(const uint8_t* data, size_t length) {
  const uint8_t* end = data + length;
  const uint8_t* p = data;
  // Counts: UT/local flags, standard/wall flags, leap seconds, transitions, types, name characters.
  uint32_t count[6];
  for (unsigned time_size = 4; time_size <= 8; time_size += 4) {
    if (end - p < 44 || memcmp(p, "TZif", 4) != 0 || p[4] < '2') return false;
    for (int i = 0; i < 6; ++i) count[i] = big_endian_32(p + 20 + 4 * i);
    uint64_t size = uint64_t{count[3]} * (time_size + 1) + uint64_t{count[4]} * 6 + count[5] +
                    uint64_t{count[2]} * (time_size + 4) + count[1] + count[0];
    p += 44;
    if (size > static_cast<uint64_t>(end - p)) return false;
    if (time_size == 4) p += size;
  }
  uint32_t times = count[3], types = count[4];
  if (times > kMaxTransitions || types - 1 >= kMaxTypes) return false;

  zone.transition_count = static_cast<int>(times);
  for (uint32_t i = 0; i < times; ++i, p += 8)
    zone.transition_times[i] = static_cast<int64_t>(uint64_t{big_endian_32(p)} << 32 | big_endian_32(p + 4));
  for (uint32_t i = 0; i < times; ++i) {
    if (*p >= types) return false;
    zone.transition_types[i] = *p++;
  }
  zone.type_count = static_cast<int>(types);
  for (uint32_t i = 0; i < types; ++i, p += 6) zone.type_offsets[i] = static_cast<int32_t>(big_endian_32(p));
  p += count[5] + uint64_t{count[2]} * 12 + count[1] + count[0];

  // The footer: "\n" rule "\n", for the times after the table.
  if (p < end && *p == '\n') {
    char rule[128];
    size_t n = 0;
    for (++p; p < end && *p != '\n' && n + 1 < sizeof rule; ++p) rule[n++] = static_cast<char>(*p);
    rule[n] = 0;
    if (n > 0 && !parse_posix_rule(rule)) zone.has_rule = false;
  }
  return true;
}

RUVEDI_AFTER_REGION bool load_zone_file(const char* path) {
  int descriptor = sys::open(path, O_RDONLY, 0);
  if (descriptor < 0) return false;
  size_t length = 0;
  for (;;) {
    long got = sys::read(descriptor, file_data + length, sizeof file_data - length);
    if (got <= 0) break;
    length += static_cast<size_t>(got);
    if (length == sizeof file_data) break;
  }
  sys::close(descriptor);
  if (parse_zone_file(file_data, length)) return true;
  zone.transition_count = 0;
  zone.type_count = 0;
  zone.has_rule = false;
  return false;
}

RUVEDI_AFTER_REGION void load_zone() {
  zone.loaded = true;
  zone.transition_count = 0;
  zone.type_count = 0;
  zone.has_rule = false;
  const char* name = environment_value("TZ");
  if (name == nullptr) {
    load_zone_file("/etc/localtime");
    return;
  }
  if (*name == ':') ++name;
  if (*name == 0) return;
  if (*name == '/') {
    load_zone_file(name);
    return;
  }
  const char* directory = environment_value("TZDIR");
  if (directory == nullptr || *directory == 0) directory = "/usr/share/zoneinfo";
  char path[1024];
  size_t directory_length = strlen(directory), name_length = strlen(name);
  if (directory_length + name_length + 2 <= sizeof path) {
    memcpy(path, directory, directory_length);
    path[directory_length] = '/';
    memcpy(path + directory_length + 1, name, name_length + 1);
    if (load_zone_file(path)) return;
  }
  if (!parse_posix_rule(name)) zone.has_rule = false;
}

}  // namespace

RUVEDI_AFTER_REGION void reload_time_zone() { load_zone(); }

RUVEDI_AFTER_REGION int32_t local_offset_at(int64_t seconds) {
  if (!zone.loaded) load_zone();
  return offset_at(seconds);
}

RUVEDI_AFTER_REGION int64_t local_time_to_unix(const LocalTime& local) {
  int64_t wall = days_from_civil(local.year, local.month, 1) * kDay +
                 (int64_t{local.day} - 1) * kDay + int64_t{local.hour} * 3600 + int64_t{local.minute} * 60 + local.second;
  // The offset is that of the moment itself, which depends on the offset:
  // a first guess from the wall time, then the offset at the guessed moment.
  int64_t guess = wall - local_offset_at(wall);
  return wall - local_offset_at(guess);
}

RUVEDI_AFTER_REGION void unix_to_local_time(int64_t seconds, LocalTime* local) {
  int64_t wall = seconds + local_offset_at(seconds);
  int64_t days = floor_divide(wall, kDay);
  int64_t rest = wall - days * kDay;
  civil_from_days(days, local);
  local->hour = static_cast<int>(rest / 3600);
  local->minute = static_cast<int>(rest / 60 % 60);
  local->second = static_cast<int>(rest % 60);
}

}  // namespace ruvedi::platform
