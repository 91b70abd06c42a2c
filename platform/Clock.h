#pragma once
// Wall clock and local time, behind an interface so that tests can fix the time.

#include <cstdint>
#include <ctime>

namespace vq {

// A time stamp as the sample ring and the recording file keep it.
struct SampleTime {
  int32_t seconds = 0;        // since 1970-01-01 00:00 UTC
  uint16_t millis = 0;        // 0..999
  int16_t tzMinutesWest = 0;  // local time zone offset, minutes west of UTC
  int16_t dst = 0;            // daylight saving in effect at that moment
};

// Broken-down local time of a SampleTime.
struct LocalTime {
  int year = 1970;  // full year, e.g. 1999
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0, minute = 0, second = 0;
  int weekday = 4;  // 0 = Sunday
};

namespace platform {

// Thread-safe; the system clock is shared by all threads.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual SampleTime now() = 0;
  virtual LocalTime toLocal(int32_t seconds) = 0;
};

// The real clock: CLOCK_REALTIME and localtime_r.
Clock& systemClock();

// The fields of a broken-down C time.
LocalTime localTimeOf(const std::tm& tm);

}  // namespace platform
}  // namespace vq
