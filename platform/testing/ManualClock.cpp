/*
 * The time is kept as seconds plus 0..999 milliseconds under one mutex, so a reader never sees
 * half of a change.
 */
#include "platform/testing/ManualClock.h"

#include <ctime>

namespace vq::platform::testing {

ManualClock::ManualClock(int32_t seconds, uint16_t millis) { set(seconds, millis); }

SampleTime ManualClock::now() {
  std::lock_guard lock(mutex_);
  return time_;
}

LocalTime ManualClock::toLocal(int32_t seconds) {
  int16_t minutesWest;
  {
    std::lock_guard lock(mutex_);
    minutesWest = time_.tzMinutesWest;
  }
  // West is positive, so it is subtracted: with -60, second 0 becomes 3600 and reads 01:00. The
  // daylight flag shifts nothing here.
  const time_t local = static_cast<time_t>(seconds) - static_cast<time_t>(minutesWest) * 60;
  std::tm tm{};
  if (!gmtime_r(&local, &tm)) return LocalTime{};
  return localTimeOf(tm);
}

void ManualClock::set(int32_t seconds, uint16_t millis) {
  std::lock_guard lock(mutex_);
  time_.seconds = seconds + millis / 1000;
  time_.millis = static_cast<uint16_t>(millis % 1000);
}

void ManualClock::advance(std::chrono::milliseconds step) {
  std::lock_guard lock(mutex_);
  const int64_t total = static_cast<int64_t>(time_.seconds) * 1000 + time_.millis + step.count();
  int64_t seconds = total / 1000;
  int64_t millis = total % 1000;
  // Division truncates towards zero, so a negative remainder borrows a second: 0 s 200 ms moved by
  // -500 gives -300, stored as -1 s 700 ms.
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  time_.seconds = static_cast<int32_t>(seconds);
  time_.millis = static_cast<uint16_t>(millis);
}

void ManualClock::setZone(int16_t minutesWest, bool dst) {
  std::lock_guard lock(mutex_);
  time_.tzMinutesWest = minutesWest;
  time_.dst = dst ? 1 : 0;
}

}  // namespace vq::platform::testing
