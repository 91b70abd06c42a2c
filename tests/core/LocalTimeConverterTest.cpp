// The converter keeps the last day's start; every time must still convert as the calendar
// arithmetic alone gives it, whatever day, field overflow or range edge came before.

#include <gtest/gtest.h>

#include <optional>

#include "core/LocalTimeConverter.h"
#include "platform/testing/ManualClock.h"

namespace vq {
namespace {

std::optional<int32_t> direct(const RecordedTime& t) {
  int32_t s = 0;
  if (!recordedSeconds(t, 0, s)) return std::nullopt;
  return s;
}

TEST(LocalTimeConverter, KeptDayStartNeverLeaksIntoAnotherDayOrPastTheRange) {
  platform::testing::ManualClock clock;  // UTC: the result is the recorded time read as UTC
  LocalTimeConverter converter(clock);
  converter.begin();
  // In this order: each line follows one that left a day start behind.
  const RecordedTime times[] = {
      {2003, 1, 15, 10, 0, 0, 0},
      {2003, 1, 15, 23, 59, 59, 999},
      {2003, 1, 16, 0, 0, 0, 0},      // the next day
      {2003, 2, 16, 0, 0, 0, 0},      // same day of another month
      {2004, 2, 16, 0, 0, 0, 0},      // and of another year
      {2004, 2, 16, 25, 99, 99, 0},   // fields beyond their ranges carry on linearly
      {2004, 13, 16, 1, 0, 0, 0},     // a thirteenth month is January of the next year
      {2038, 1, 19, 3, 14, 7, 0},     // the last second a sample time holds
      {2038, 1, 19, 3, 14, 8, 0},     // one past it, on the same day
      {1901, 12, 13, 20, 45, 52, 0},  // the first second: its day began before the range
      {1901, 12, 13, 20, 45, 51, 0},  // one before it, on that day
      {1901, 12, 14, 0, 0, 0, 0},
      {1901, 12, 13, 23, 0, 0, 0},  // back to the day whose start does not fit
  };
  for (const RecordedTime& t : times) {
    int32_t seconds = 0;
    const bool converted = converter.toSeconds(t, seconds);
    const std::optional<int32_t> expected = direct(t);
    ASSERT_EQ(converted, expected.has_value())
        << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute;
    if (expected) {
      EXPECT_EQ(seconds, *expected)
          << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute;
    }
  }
}

}  // namespace
}  // namespace vq
