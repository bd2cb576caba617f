// Conversions between DOS date-times and moments (see dos_date_time.h): the
// fields as this file's header packs them, the local time as the platform
// reckons it, summer time included.
#include "archive/dos_date_time.h"

namespace ruvedi {

int64_t dos_date_time_to_unix(uint32_t dos_date_time) {
  return platform::local_time_to_unix(dos_date_time_fields(dos_date_time));
}

uint32_t unix_to_dos_date_time(int64_t seconds) {
  platform::LocalTime local;
  platform::unix_to_local_time(seconds, &local);
  if (local.year < 1980 || local.year > 2107) return 0;
  return dos_date_time_of(local);
}

}  // namespace ruvedi
