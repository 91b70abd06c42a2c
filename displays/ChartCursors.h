#pragma once
// The chart's two cursors, A and B, each on one ring entry, and the cursor table: every graph's
// value at A and at B, the time between them, the change and its rate. A cursor keeps its entry
// by slot and time stamp, so it stays on its sample while the chart scrolls, and lets go once
// the ring has moved past the entry or holds other entries (Start, Restart, a playback screen).
// Pure functions and values; UI thread by use (the ring is written there).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/Tables.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Language.h"

namespace vq {

enum class Cursor { A = 0, B = 1 };

// The lines' colours, apart from the graphs' and the grid's.
inline constexpr platform::Rgb kCursorA{255, 128, 0};
inline constexpr platform::Rgb kCursorB{128, 0, 192};

struct CursorMark {
  int32_t slot = 0;
  SampleTime time{};
};

struct CursorPair {
  std::array<std::optional<CursorMark>, 2> marks;

  std::optional<CursorMark>& operator[](Cursor c) { return marks[static_cast<int>(c)]; }
  const std::optional<CursorMark>& operator[](Cursor c) const { return marks[static_cast<int>(c)]; }
  // Lets go of every mark whose entry is no longer in the ring.
  void dropStale(const SampleRing& ring);
};

// The mark of a sample entry; nothing for a marker, an empty slot or a slot beyond the entries.
std::optional<CursorMark> markAt(const SampleRing& ring, int32_t slot);
// The mark still names its entry.
bool holdsEntry(const SampleRing& ring, const CursorMark& mark);
// The sample entry next to `slot` in time (direction +1 newer, -1 older), over markers; nothing
// at the newest or the oldest entry.
std::optional<int32_t> neighbourSample(const SampleRing& ring, int32_t slot, int direction);

// The earlier cursor's slot and the slot after the later one's, in time order; -1 first while
// not both cursors hold their entries.
std::pair<int32_t, int32_t> cursorSpan(const SampleRing& ring, const CursorPair& cursors);

// "19.12.2026 15:20:00.250" / "12/19/26 15:20:00.250": the cursor's date and time.
std::string cursorTimeText(const SampleTime& time, platform::Clock& clock, Language lang);

// The cursor table as text: a line per cursor with its time, the time between them, then a
// header and a line per active graph with its value at A and at B, B − A and the change per
// second. What a missing cursor or an invalid value leaves open is "-".
std::string cursorTable(const Tables& tables, const CursorPair& cursors, platform::Clock& clock,
                        Language lang);

}  // namespace vq
