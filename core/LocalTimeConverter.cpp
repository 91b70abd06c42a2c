#include "core/LocalTimeConverter.h"

namespace vq {
namespace {

int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The clock's local time shows the recorded time (both normalised, read as UTC, compared).
bool showsRecorded(const LocalTime& local, int32_t recordedAsUtc) {
  const RecordedTime back{local.year,   local.month,  local.day, local.hour,
                          local.minute, local.second, 0};
  int32_t s = 0;
  return recordedSeconds(back, 0, s) && s == recordedAsUtc;
}

}  // namespace

void LocalTimeConverter::begin() {
  const SampleTime now = clock_->now();
  // The clock reports the offset in force now; during daylight saving that is one hour east of
  // the standard offset.
  standardMinutesWest_ = now.tzMinutesWest + (now.dst ? 60 : 0);
  keptHour_ = kNoHour;
}

bool LocalTimeConverter::toSeconds(const RecordedTime& time, int32_t& seconds) {
  int32_t asUtc = 0;
  // The day's start is kept: a file holds many lines a day, and the calendar arithmetic is the
  // dearer part. The rest is linear, as recordedSeconds has it.
  if (!dayKnown_ || time.year != dayYear_ || time.month != dayMonth_ || time.day != dayDay_) {
    const RecordedTime start{time.year, time.month, time.day, 0, 0, 0, 0};
    int32_t s = 0;
    // Near the end of the range a day's start may not fit while its later times do.
    dayKnown_ = recordedSeconds(start, 0, s);
    dayStart_ = s;
    dayYear_ = time.year;
    dayMonth_ = time.month;
    dayDay_ = time.day;
  }
  if (dayKnown_) {
    const int64_t s = int64_t{dayStart_} + int64_t{time.hour} * 3600 + int64_t{time.minute} * 60 +
                      int64_t{time.second};
    if (s < std::numeric_limits<int32_t>::min() || s > std::numeric_limits<int32_t>::max())
      return false;
    asUtc = static_cast<int32_t>(s);
  } else if (!recordedSeconds(time, 0, asUtc)) {
    return false;
  }
  const int64_t hour = floorDiv(asUtc, 3600);
  if (hour != keptHour_) {
    keptHour_ = hour;
    keptWest_ = standardMinutesWest_;
    for (const int32_t west : {standardMinutesWest_, standardMinutesWest_ - 60}) {
      int32_t candidate = 0;
      if (recordedSeconds(time, west, candidate) &&
          showsRecorded(clock_->toLocal(candidate), asUtc)) {
        keptWest_ = west;
        break;
      }
    }
  }
  const int64_t s = int64_t{asUtc} + int64_t{keptWest_} * 60;
  if (s < std::numeric_limits<int32_t>::min() || s > std::numeric_limits<int32_t>::max())
    return false;
  seconds = static_cast<int32_t>(s);
  return true;
}

}  // namespace vq
