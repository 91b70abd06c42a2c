#include "platform/Clock.h"

#include <ctime>

namespace vq::platform {
namespace {

class SystemClock final : public Clock {
 public:
  SampleTime now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    SampleTime t;
    // The stamp is 32 bits wide, as the recording files and the ring hold it.
    t.seconds = static_cast<int32_t>(ts.tv_sec);
    t.millis = static_cast<uint16_t>(ts.tv_nsec / 1000000);
    std::tm tm{};
    const time_t seconds = ts.tv_sec;
    if (localtime_r(&seconds, &tm)) {
      // tm_gmtoff is east of UTC and includes daylight saving.
      t.tzMinutesWest = static_cast<int16_t>(-tm.tm_gmtoff / 60);
      t.dst = tm.tm_isdst > 0 ? 1 : 0;
    }
    return t;
  }

  LocalTime toLocal(int32_t seconds) override {
    std::tm tm{};
    const time_t s = seconds;
    if (!localtime_r(&s, &tm)) return LocalTime{};
    return localTimeOf(tm);
  }
};

}  // namespace

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

LocalTime localTimeOf(const std::tm& tm) {
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.weekday = tm.tm_wday;
  return t;
}

}  // namespace vq::platform
