// The DOS date-time's field layout (archive/dos_date_time.h), which the
// extracting program, the packer and the tests share, against values worked
// out by hand from the layout: year - 1980 in bits 31..25, month 24..21, day
// 20..16, hours 15..11, minutes 10..5, seconds / 2 in 4..0.
#include "archive/dos_date_time.h"

#include <gtest/gtest.h>

namespace ruvedi {
namespace {

TEST(DosDateTimeFields, PackAndUnpackAsTheLayoutSays) {
  struct Case {
    uint32_t value;
    platform::LocalTime fields;
  };
  const Case cases[] = {
      {0x00210000, {1980, 1, 1, 0, 0, 0}},
      {0x1AAC528F, {1993, 5, 12, 10, 20, 30}},     // 13 << 25 | 5 << 21 | 12 << 16 | 10 << 11 | 20 << 5 | 15
      {0xFF9FBF7D, {2107, 12, 31, 23, 59, 58}},    // the last moment there is
      {0x0000001F, {1980, 0, 0, 0, 0, 62}},        // fields are taken as stored, unchecked
      {0xFFFFFFFF, {2107, 15, 31, 31, 63, 62}},
  };
  for (const Case& c : cases) {
    platform::LocalTime fields = dos_date_time_fields(c.value);
    EXPECT_EQ(fields.year, c.fields.year) << std::hex << c.value;
    EXPECT_EQ(fields.month, c.fields.month) << std::hex << c.value;
    EXPECT_EQ(fields.day, c.fields.day) << std::hex << c.value;
    EXPECT_EQ(fields.hour, c.fields.hour) << std::hex << c.value;
    EXPECT_EQ(fields.minute, c.fields.minute) << std::hex << c.value;
    EXPECT_EQ(fields.second, c.fields.second) << std::hex << c.value;
    EXPECT_EQ(dos_date_time_of(c.fields), c.value) << std::hex << c.value;
  }
  // An odd second is kept to the two-second step below it.
  EXPECT_EQ(dos_date_time_of({1993, 5, 12, 10, 20, 31}), 0x1AAC528Fu);
}

}  // namespace
}  // namespace ruvedi
