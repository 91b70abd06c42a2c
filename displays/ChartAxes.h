#pragma once
// The chart's axes in units: round values of a graph's own scale with SI prefixes, and clock
// times (with the date where the day changes) on the time axis. Pure functions and values; any
// thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Clock.h"
#include "platform/Language.h"

namespace vq {

// The chart's mapping of one graph's values to client rows:
// y = ftol(half - value * half / counts * scale) - offset, as the graph's line is drawn.
struct ValueMap {
  double half = 1;     // half the zoomed value range in pixels
  double counts = 1;   // the graph's display counts
  double scale = 1;    // its chart scale
  int32_t offset = 0;  // the vertical scroll position

  int32_t y(double value) const;
  double valueAt(double y) const;
};

struct AxisTick {
  int32_t y = 0;
  double value = 0;
  bool operator==(const AxisTick&) const = default;
};

// The round values of one graph between two rows, and how their labels are written.
struct ValueAxis {
  std::vector<AxisTick> ticks;  // top to bottom
  double step = 0;
  int prefixExponent = 0;  // a multiple of 3 within -18..12: the prefix of every label
  int decimals = 0;        // digits after the separator at that prefix
};

// The smallest of 1, 2 and 5 times a power of ten that is at least `raw` (> 0).
double roundStep(double raw);

// Round values between rows yTop and yBottom (yTop < yBottom), at least minSpacing rows apart.
// No ticks when the map has no finite positive scale.
ValueAxis valueAxis(const ValueMap& map, int32_t yTop, int32_t yBottom, int32_t minSpacing);

inline constexpr std::size_t kAxisLabelSize = 32;

// "2.5 mV", "-10 kOHM", "0 V": the value at the axis' prefix and decimals, the prefix (µ as the
// Windows-1252 byte 0xB5) and the unit text (Windows-1252). Returns the length written.
int formatAxisLabel(char* out, std::size_t size, double value, const ValueAxis& axis,
                    const char* unit, Language lang);

// The time grid's step in seconds (1 s ... 1 day, each a divisor of a day): the smallest one
// whose labels lie at least minSpacing columns apart at secondsPerColumn.
int32_t timeStep(double secondsPerColumn, int32_t minSpacing);

// A grid line between two neighbouring entries' local times: a step boundary or a new day lies
// between them.
bool timeTickBetween(const LocalTime& before, const LocalTime& at, int32_t step);
bool sameDay(const LocalTime& a, const LocalTime& b);

// The round time of the step at or before `time`: "14:05:30" for steps under a minute, "14:05"
// otherwise.
int formatTimeLabel(char* out, std::size_t size, const LocalTime& time, int32_t step);
// "20.12.2026" in German, "12/20/26" in English: the date form of status pane 3.
int formatDateLabel(char* out, std::size_t size, const LocalTime& time, Language lang);

}  // namespace vq
