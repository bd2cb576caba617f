// Local time without the C library, against the C library's own: the same
// zone given as a POSIX rule in TZ and as a zone file written here (a table of
// transitions, then a rule for later times), converted both ways over the
// program's whole date range. Local times that a transition skips or repeats
// are left out of the local-to-UTC direction, where either answer is right.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "support/test_support.h"

namespace ruvedi {
namespace {

using test::TempDir;

// Zone names are looked up in an empty folder of the test's own (TZDIR), so
// nothing outside the test is read, by this program or by the C library.
class LocalTimeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    restore("TZ", saved_);
    restore("TZDIR", saved_directory_);
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  static std::optional<std::string> value_of(const char* name) {
    const char* value = getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  void use_zone(const std::string& tz) {
    setenv("TZDIR", zone_folder_.path().c_str(), 1);
    setenv("TZ", tz.c_str(), 1);
    tzset();
    platform::reload_time_zone();
  }

  // Every conversion in both directions agrees with localtime_r and mktime.
  void expect_same_as_c_library(const std::string& what) {
    SCOPED_TRACE(what);
    int failures = 0;
    // An odd step walks through every time of day and every day of the week.
    for (int64_t t = 315532800; t < 4354819200 && failures < 5; t += 86400 * 3 + 3607) {
      time_t moment = static_cast<time_t>(t);
      struct tm c;
      ASSERT_NE(localtime_r(&moment, &c), nullptr);
      platform::LocalTime mine;
      platform::unix_to_local_time(t, &mine);
      platform::LocalTime theirs = {c.tm_year + 1900, c.tm_mon + 1, c.tm_mday, c.tm_hour, c.tm_min, c.tm_sec};
      if (mine.year != theirs.year || mine.month != theirs.month || mine.day != theirs.day ||
          mine.hour != theirs.hour || mine.minute != theirs.minute || mine.second != theirs.second) {
        ADD_FAILURE() << "local time of " << t;
        ++failures;
      }
      // Back again, unless a transition lies within two hours.
      time_t before = moment - 7200, after = moment + 7200;
      struct tm b, a;
      localtime_r(&before, &b);
      localtime_r(&after, &a);
      if (b.tm_gmtoff != c.tm_gmtoff || a.tm_gmtoff != c.tm_gmtoff) continue;
      if (platform::local_time_to_unix(theirs) != t) {
        ADD_FAILURE() << "UTC of the local time of " << t;
        ++failures;
      }
    }
  }

  std::optional<std::string> saved_ = value_of("TZ");
  std::optional<std::string> saved_directory_ = value_of("TZDIR");
  TempDir zone_folder_;
};

TEST_F(LocalTimeTest, PosixRulesInTz) {
  for (const char* rule : {"UTC0", "JST-9", "<+0330>-3:30", "EST5EDT,M3.2.0,M11.1.0", "EST5EDT",
                           "CET-1CEST,M3.5.0,M10.5.0/3", "AEST-10AEDT,M10.1.0,M4.1.0/3",
                           "NZST-12NZDT-13,M9.5.0,M4.1.0/3", "XXX3YYY2,J60/1:30,300/23", "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1"}) {
    use_zone(rule);
    expect_same_as_c_library(rule);
  }
}

// A zone file: version 2, an empty 32-bit part, then 64-bit transitions and the footer rule.
std::vector<uint8_t> zone_file(const std::vector<std::pair<int64_t, uint8_t>>& transitions,
                               const std::vector<std::pair<int32_t, bool>>& types, const std::string& footer) {
  std::vector<uint8_t> out;
  auto put32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  auto header = [&](uint32_t times, uint32_t type_count, uint32_t characters) {
    for (char c : std::string("TZif2")) out.push_back(static_cast<uint8_t>(c));
    out.resize(out.size() + 15, 0);
    put32(0);  // UT/local indicators
    put32(0);  // standard/wall indicators
    put32(0);  // leap seconds
    put32(times);
    put32(type_count);
    put32(characters);
  };
  header(0, 1, 4);  // the 32-bit part: one type, no transitions
  put32(0);
  out.push_back(0);
  out.push_back(0);
  for (char c : std::string("UTC")) out.push_back(static_cast<uint8_t>(c));
  out.push_back(0);
  header(static_cast<uint32_t>(transitions.size()), static_cast<uint32_t>(types.size()), 4);
  for (const auto& [time, type] : transitions) {
    put32(static_cast<uint32_t>(static_cast<uint64_t>(time) >> 32));
    put32(static_cast<uint32_t>(time));
  }
  for (const auto& transition : transitions) out.push_back(transition.second);
  for (const auto& [offset, summer] : types) {
    put32(static_cast<uint32_t>(offset));
    out.push_back(summer ? 1 : 0);
    out.push_back(0);
  }
  for (char c : std::string("ZZZ")) out.push_back(static_cast<uint8_t>(c));
  out.push_back(0);
  out.push_back('\n');
  for (char c : footer) out.push_back(static_cast<uint8_t>(c));
  out.push_back('\n');
  return out;
}

TEST_F(LocalTimeTest, ZoneFiles) {
  TempDir dir;
  // Offsets that changed over the years (a zone that moved), then summer time by rule.
  std::vector<std::pair<int64_t, uint8_t>> transitions = {
      {-2000000000, 0}, {400000000, 1}, {420000000, 0}, {700000000, 2}, {715000000, 3}, {1000000000, 2}};
  std::vector<std::pair<int32_t, bool>> types = {{3600, false}, {7200, true}, {-18000, false}, {-14400, true}};
  test::write_file(dir / "moved", zone_file(transitions, types, "EST5EDT,M3.2.0,M11.1.0"));
  use_zone((dir / "moved").string());
  expect_same_as_c_library("table, then a rule");

  test::write_file(dir / "fixed", zone_file({{0, 0}, {500000000, 1}}, {{-3600, false}, {19800, false}}, ""));
  use_zone(":" + (dir / "fixed").string());
  expect_same_as_c_library("table without a rule");
}

TEST_F(LocalTimeTest, NothingUsableMeansUtc) {
  platform::LocalTime local;
  for (const char* tz : {"", ":", "/no/such/zone/file", "Not a zone"}) {
    SCOPED_TRACE(tz);
    use_zone(tz);
    platform::unix_to_local_time(0, &local);
    EXPECT_EQ(local.year * 10000 + local.month * 100 + local.day, 19700101);
    EXPECT_EQ(local.hour * 3600 + local.minute * 60 + local.second, 0);
  }
}

TEST_F(LocalTimeTest, FieldsOutOfRangeCarryOver) {
  use_zone("UTC0");
  // Month 0, day 0, hour 31, minute 63, second 62: what a damaged DOS date-time can hold.
  platform::LocalTime odd = {1990, 0, 0, 31, 63, 62};
  struct tm c = {};
  c.tm_year = 90;
  c.tm_mon = -1;
  c.tm_mday = 0;
  c.tm_hour = 31;
  c.tm_min = 63;
  c.tm_sec = 62;
  EXPECT_EQ(platform::local_time_to_unix(odd), static_cast<int64_t>(timegm(&c)));
}

}  // namespace
}  // namespace ruvedi
