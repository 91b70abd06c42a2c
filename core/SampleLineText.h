#pragma once
// The text of a recording's M line (docs/recording-file.md), formed without printf: it is written
// for every sample of a recording and must cost less than the evaluation around it. The bytes are
// those of "M %02d/%02d/%02d %02d:%02d:%02d %3d" and " %1d %8.4e %4s" per valid port under the
// language's number locale.

#include <array>
#include <cstddef>

#include "core/Evaluation.h"
#include "platform/Clock.h"
#include "platform/Language.h"

namespace vq {

// Room for the longest M line, whatever the readings hold (out-of-range values, odd units).
inline constexpr std::size_t kSampleLineRoom = 256;

// The M line with its line feed, NUL-terminated; returns its length.
int formatSampleLine(char (&out)[kSampleLineRoom], Language lang, const LocalTime& local,
                     int millis, const Readings& readings);

// A port's value that was not decoded here (a watched station's): the value in base units as it
// came, and the unit text for its entry.
struct LineValue {
  bool valid = false;
  float value = 0;
  char unitText[5] = {};  // Windows-1252, NUL-terminated
};
using LineValues = std::array<LineValue, kPortCount>;
int formatSampleLine(char (&out)[kSampleLineRoom], Language lang, const LocalTime& local,
                     int millis, const LineValues& values);

// A unit field: the text as stored (at most `limit` bytes), or "?" when it is empty or blank. A
// unit letter is a raw frame byte: line noise can make it a line feed or another control byte,
// which would end the line early and merge the next one into this sample on playback, so each
// becomes "?".
void unitField(const char* unit, std::size_t limit, char out[5]);

}  // namespace vq
