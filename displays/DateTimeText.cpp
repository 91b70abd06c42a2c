/*
 * Formats local times into a caller's buffer and returns the length that really fits there.
 */
#include "displays/DateTimeText.h"

#include <algorithm>
#include <cstdio>

namespace vq {
namespace {

// snprintf returns the length the whole text needs, so a cut text is clamped: "10:00" into 4 bytes
// gives 3, not 5.
int written(int n, std::size_t size) {
  if (n < 0 || size == 0) return 0;
  return std::min(n, static_cast<int>(size) - 1);
}

}  // namespace

int formatDateTime(char* out, std::size_t size, const LocalTime& t, Language lang) {
  // The English year keeps two digits even below zero: 2003 gives 03, -1 gives 99.
  const int n = lang == Language::German
                    ? std::snprintf(out, size, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month,
                                    t.year, t.hour, t.minute, t.second)
                    : std::snprintf(out, size, "%02d/%02d/%02d %02d:%02d:%02d", t.month, t.day,
                                    ((t.year % 100) + 100) % 100, t.hour, t.minute, t.second);
  return written(n, size);
}

int formatClockLabel(char* out, std::size_t size, const LocalTime& t) {
  return written(std::snprintf(out, size, "%02d:%02d", t.hour, t.minute), size);
}

}  // namespace vq
