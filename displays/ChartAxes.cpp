/*
 * Turns a graph's linear row mapping into labelled round values, and local times into grid line
 * decisions and labels. valueAxis reads the values at the two border rows through valueAt, picks a
 * step with roundStep and places the ticks back through y; the prefix and decimals it stores then
 * give the labels of one axis a common form in formatAxisLabel. On the time side the step from
 * timeStep goes to timeTickBetween and formatTimeLabel, which both count steps from local midnight
 * and so need the same step to agree.
 */
#include "displays/ChartAxes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/NumberFormat.h"

namespace vq {
namespace {

// Prefixes from 10^-18 to 10^12 in steps of 10^3; µ is the Windows-1252 byte.
constexpr std::array<const char*, 11> kPrefixes = {"a", "f", "p", "n", "\xB5", "m",
                                                   "",  "k", "M", "G", "T"};
constexpr int kLowestPrefix = -18;

constexpr std::array<int32_t, 18> kTimeSteps = {
    1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};

// The formatter reports the length it wanted, not what fitted: 40 for a 32-byte buffer becomes 31,
// and an error becomes 0, so the result can serve as a string_view length.
int written(int n, std::size_t size) {
  if (n < 0 || size == 0) return 0;
  return std::min(n, static_cast<int>(size) - 1);
}

int secondOfDay(const LocalTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; }

}  // namespace

int32_t ValueMap::y(double value) const {
  return platform::ftol(half - value * half / counts * scale) - offset;
}

// Inverse of y() without the conversion to a whole row: with half 200, counts 4, scale 2 and
// offset 0, value 1 lies at row 100, and row 100 gives 1 again.
double ValueMap::valueAt(double row) const {
  return (half - (row + offset)) * counts / (half * scale);
}

// A raw step of 0.3 has decade 0.1 and gives 0.5; 7 exceeds 1, 2 and 5 and gives 10.
double roundStep(double raw) {
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0}) {
    // A little slack, so that a raw step of exactly 0.2 is not taken for 0.2000001.
    if (m * decade >= raw * (1 - 1e-9)) return m * decade;
  }
  return 10 * decade;
}

ValueAxis valueAxis(const ValueMap& map, int32_t yTop, int32_t yBottom, int32_t minSpacing) {
  ValueAxis axis;
  if (!(std::isfinite(map.scale) && map.scale > 0 && map.half > 0 && map.counts > 0) ||
      yBottom <= yTop) {
    return axis;
  }
  const double high = map.valueAt(yTop);
  const double low = map.valueAt(yBottom);
  const double perRow = (high - low) / (yBottom - yTop);
  if (!(std::isfinite(perRow) && perRow > 0)) return axis;
  axis.step = roundStep(perRow * std::max(1, minSpacing));
  // Ticks are whole multiples k of the step; the slack keeps a border value whose quotient is off
  // by a rounding error.
  const double first = std::ceil(low / axis.step - 1e-9);
  const double last = std::floor(high / axis.step + 1e-9);
  // Far more values than rows would come only from a scale beyond any use.
  if (!(last - first <= double(yBottom - yTop))) return ValueAxis{};
  for (double k = last; k >= first; --k) {
    const double value = k == 0 ? 0.0 : k * axis.step;
    const int32_t y = map.y(value);
    if (y < yTop || y > yBottom) continue;
    axis.ticks.push_back({y, value});
  }
  const double largest = std::max(std::fabs(high), std::fabs(low));
  if (largest > 0) {
    const int e = static_cast<int>(std::floor(std::log10(largest)));
    // Rounds down to a multiple of 3, also below zero, where integer division alone would round
    // up: 0.25 has e = -1 and gets -3.
    axis.prefixExponent = std::clamp(e >= 0 ? e / 3 * 3 : -((-e + 2) / 3 * 3), kLowestPrefix, 12);
  }
  // A step of 0.0005 at prefix exponent -3 has step exponent -4, which leaves one decimal.
  const int stepExponent = static_cast<int>(std::floor(std::log10(axis.step) + 1e-9));
  axis.decimals = std::max(0, axis.prefixExponent - stepExponent);
  return axis;
}

int formatAxisLabel(char* out, std::size_t size, double value, const ValueAxis& axis,
                    const char* unit, Language lang) {
  const double scaled = value / std::pow(10.0, axis.prefixExponent);
  const char* prefix = kPrefixes[(axis.prefixExponent - kLowestPrefix) / 3];
  // A tick at zero is drawn as 0, never as -0.
  const double shown = std::fabs(value) < axis.step / 2 ? 0.0 : scaled;
  return written(
      platform::formatText(out, size, lang, "%.*f %s%s", axis.decimals, shown, prefix, unit), size);
}

int32_t timeStep(double secondsPerColumn, int32_t minSpacing) {
  const double wanted = secondsPerColumn * std::max(1, minSpacing);
  for (const int32_t step : kTimeSteps) {
    if (step >= wanted) return step;
  }
  return kTimeSteps.back();
}

bool sameDay(const LocalTime& a, const LocalTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// With step 60, 14:04:59 and 14:05:02 fall into minutes 844 and 845 of the day, so a line lies
// between them.
bool timeTickBetween(const LocalTime& before, const LocalTime& at, int32_t step) {
  if (!sameDay(before, at)) return true;
  return secondOfDay(before) / step != secondOfDay(at) / step;
}

int formatTimeLabel(char* out, std::size_t size, const LocalTime& t, int32_t step) {
  // The entry at a grid line is the first one at or after its round time: the label says that.
  const int boundary = secondOfDay(t) / std::max(1, step) * std::max(1, step);
  const int h = boundary / 3600, m = boundary / 60 % 60, s = boundary % 60;
  const int n = step < 60 ? std::snprintf(out, size, "%02d:%02d:%02d", h, m, s)
                          : std::snprintf(out, size, "%02d:%02d", h, m);
  return written(n, size);
}

int formatDateLabel(char* out, std::size_t size, const LocalTime& t, Language lang) {
  const int n = lang == Language::German
                    ? std::snprintf(out, size, "%02d.%02d.%04d", t.day, t.month, t.year)
                    : std::snprintf(out, size, "%02d/%02d/%02d", t.month, t.day,
                                    ((t.year % 100) + 100) % 100);
  return written(n, size);
}

}  // namespace vq
