#pragma once
// Turns the local date and time of a recorded line into seconds since 1970. The recorded text is
// local time as the clock showed it, daylight saving included, so the zone's standard offset is
// tried first and the daylight offset (one hour less west) second, each checked by converting
// back with the clock. A time that neither gives (the hour skipped in spring) is read as standard
// time. The offset found is kept for the rest of the hour, so a long file costs one look-up per
// recorded hour.
//
// Ownership: borrows the clock, which must outlive it. One thread at a time; copies go their own
// ways (a screen read in pieces gives each piece a copy).

#include <cstdint>
#include <limits>

#include "core/RecordingReader.h"
#include "platform/Clock.h"

namespace vq {

class LocalTimeConverter {
 public:
  explicit LocalTimeConverter(platform::Clock& clock) : clock_(&clock) {}

  // Takes the zone's standard offset from the clock and forgets the kept offset.
  void begin();
  // False when the time lies outside what a SampleTime holds.
  bool toSeconds(const RecordedTime& time, int32_t& seconds);
  // Forgets the kept offset only: the next time decides its hour's offset afresh.
  void forgetKept() { keptHour_ = kNoHour; }
  // The recorded hour whose offset is kept (kNoHour: none) and that offset.
  static constexpr int64_t kNoHour = std::numeric_limits<int64_t>::min();
  int64_t keptHour() const { return keptHour_; }
  int32_t keptWest() const { return keptWest_; }

 private:
  platform::Clock* clock_;
  int32_t standardMinutesWest_ = 0;
  int64_t keptHour_ = kNoHour;  // the recorded hour (seconds / 3600 read as UTC) of keptWest_
  int32_t keptWest_ = 0;
  // The start of the last recorded day converted, read as UTC.
  bool dayKnown_ = false;
  int32_t dayYear_ = 0, dayMonth_ = 0, dayDay_ = 0;
  int32_t dayStart_ = 0;
};

}  // namespace vq
