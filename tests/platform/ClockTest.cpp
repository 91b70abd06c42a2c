#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/Clock.h"

using vq::platform::systemClock;

namespace {

// Runs the test in Central European time (a POSIX rule, no zone files needed) and restores TZ.
class SystemClockInBerlin : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(SystemClockInBerlin, NowCarriesTheZoneOffsetWestAndTheDaylightFlag) {
  // The clock the program reads; time() may lag it by a tick, which made this fail now and then.
  const auto seconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
  };
  const time_t before = seconds();
  const vq::SampleTime t = systemClock().now();
  const time_t after = seconds();
  EXPECT_GE(t.seconds, static_cast<int32_t>(before));
  EXPECT_LE(t.seconds, static_cast<int32_t>(after));
  EXPECT_LT(t.millis, 1000);
  // One hour east of UTC in winter, two in summer.
  if (t.dst) {
    EXPECT_EQ(t.tzMinutesWest, -120);
  } else {
    EXPECT_EQ(t.tzMinutesWest, -60);
  }
}

TEST_F(SystemClockInBerlin, ToLocalFollowsTheZoneAndItsSummerTime) {
  struct Case {
    int32_t seconds;
    vq::LocalTime expected;
  };
  const Case cases[] = {
      {920621702, {1999, 3, 5, 9, 15, 2, 5}},   // 1999-03-05 08:15:02 UTC, a Friday
      {930830400, {1999, 7, 1, 14, 0, 0, 4}},   // summer: two hours ahead
      {946684799, {2000, 1, 1, 0, 59, 59, 6}},  // the year changes locally first
  };
  for (const auto& c : cases) {
    const vq::LocalTime t = systemClock().toLocal(c.seconds);
    EXPECT_EQ(t.year, c.expected.year) << c.seconds;
    EXPECT_EQ(t.month, c.expected.month) << c.seconds;
    EXPECT_EQ(t.day, c.expected.day) << c.seconds;
    EXPECT_EQ(t.hour, c.expected.hour) << c.seconds;
    EXPECT_EQ(t.minute, c.expected.minute) << c.seconds;
    EXPECT_EQ(t.second, c.expected.second) << c.seconds;
    EXPECT_EQ(t.weekday, c.expected.weekday) << c.seconds;
  }
}

}  // namespace
