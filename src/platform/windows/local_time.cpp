// Local time from the system's own time zone rules: a moment becomes local
// time with SystemTimeToTzSpecificLocalTime and back with its inverse,
// TzSpecificLocalTimeToSystemTime, each with the offset that applied at that
// moment (summer time included), as the POSIX side reckons it from the zone
// files. Windows knows the zone; nothing is read from the environment.
//
// FILETIME counts 100-nanosecond steps from 1601-01-01 UTC: the epoch of
// 1970 lies 11,644,473,600 seconds later (369 years, 89 of them leap years).
#include "platform/local_time.h"

#include "platform/windows/windows_side.h"

namespace ruvedi::platform {

namespace {

constexpr int64_t kStepsPerSecond = 10'000'000;
constexpr int64_t kEpochSeconds = 11'644'473'600;

int64_t steps_of(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME file_time_of_steps(int64_t steps) {
  if (steps < 0) steps = 0;
  return {static_cast<DWORD>(steps), static_cast<DWORD>(static_cast<uint64_t>(steps) >> 32)};
}

int64_t floor_divide(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

}  // namespace

int64_t windows::unix_seconds_of(const FILETIME& time) {
  return floor_divide(steps_of(time), kStepsPerSecond) - kEpochSeconds;
}

uint32_t windows::nanoseconds_of(const FILETIME& time) {
  int64_t steps = steps_of(time);
  return static_cast<uint32_t>(steps - floor_divide(steps, kStepsPerSecond) * kStepsPerSecond) * 100;
}

// A file's time of 0 would mean "leave it as it is" to the system, so the
// earliest one given is a step later: 1601-01-01 00:00:00.0000001 UTC. The
// latest lies in the year 30828, beyond anything the archive's records
// hold (their seconds have 40 bits), so none needs to be cut there.
FILETIME windows::file_time_of(int64_t unix_seconds, uint32_t nanoseconds) {
  int64_t steps = (unix_seconds + kEpochSeconds) * kStepsPerSecond + nanoseconds / 100;
  return file_time_of_steps(steps < 1 ? 1 : steps);
}

int64_t local_time_to_unix(const LocalTime& local) {
  // Fields beyond their ranges carry over: the first of the month (the
  // month carried into the year first), then the rest added as seconds.
  int64_t months = int64_t{local.year} * 12 + local.month - 1;
  SYSTEMTIME fields = {};
  fields.wYear = static_cast<WORD>(floor_divide(months, 12));
  fields.wMonth = static_cast<WORD>(months - floor_divide(months, 12) * 12 + 1);
  fields.wDay = 1;
  FILETIME time;
  if (!SystemTimeToFileTime(&fields, &time)) return 0;
  int64_t seconds = (int64_t{local.day} - 1) * 86400 + int64_t{local.hour} * 3600 + local.minute * 60 + local.second;
  time = file_time_of_steps(steps_of(time) + seconds * kStepsPerSecond);
  // Local fields, now in range, to UTC; as UTC when the system cannot.
  SYSTEMTIME utc;
  if (FileTimeToSystemTime(&time, &fields) && TzSpecificLocalTimeToSystemTime(nullptr, &fields, &utc))
    SystemTimeToFileTime(&utc, &time);
  return windows::unix_seconds_of(time);
}

void unix_to_local_time(int64_t seconds, LocalTime* local) {
  FILETIME time = windows::file_time_of(seconds);
  SYSTEMTIME utc, fields = {};
  if (FileTimeToSystemTime(&time, &utc) && !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &fields)) fields = utc;
  *local = {fields.wYear, fields.wMonth, fields.wDay, fields.wHour, fields.wMinute, fields.wSecond};
}

}  // namespace ruvedi::platform
