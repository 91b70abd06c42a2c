#pragma once
// The local date and time as the views show it in status pane 3 ("%c" under the language's
// locale): "15.01.2003 10:00:00" in German, "01/15/03 10:00:00" in English, the form the
// recording file's dates take. Pure functions; any thread.

#include <cstddef>

#include "platform/Clock.h"
#include "platform/Language.h"

namespace vq {

inline constexpr std::size_t kDateTimeTextSize = 100;

// Writes at most size - 1 characters and a NUL; returns the length written.
int formatDateTime(char* out, std::size_t size, const LocalTime& time, Language lang);

// "HH:MM" of a local time: the clock labels of the chart's time grid.
int formatClockLabel(char* out, std::size_t size, const LocalTime& time);

}  // namespace vq
