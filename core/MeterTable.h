#pragma once
// The meter types, one row per model with what the program says about it: its names, the line it
// is opened with at Start and the check that follows, whether it is polled, how a reader takes a
// frame off the line, its decoder and its display counts. Code asks a type's row, never its
// number; a new meter is a new row (docs/meters.md).
//
// Constant data; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/TableSizes.h"
#include "platform/LineVariants.h"

namespace vq {

// The MeterType codes as the profile, the recording's C line and the command lines give them.
namespace meter {
inline constexpr int8_t None = 0;
inline constexpr int8_t Metrix35 = 1;   // Metrix 3 1/2
inline constexpr int8_t Metrix375 = 2;  // Metrix 3 3/4
inline constexpr int8_t Metrix45 = 3;   // Metrix 4 1/2
inline constexpr int8_t Vc506 = 4;
inline constexpr int8_t Gdm705 = 5;
inline constexpr int8_t Scpi = 6;  // a SCPI bench meter (LAN, USBTMC or RS-232)
inline constexpr int Count = 7;
}  // namespace meter

using Frame = std::array<uint8_t, kFrameSize>;
struct Reading;

// How a port's reader takes one frame off the line.
enum class FrameRule {
  FixedCr,     // frameLength bytes that end with a CR, realigned over stray bytes (Metrix)
  NewestLine,  // once the end character has come, the newest line of what waits (VC 506)
  StxEtx,      // the newest STX, frameLength payload bytes, ETX of a stream (GDM 705)
  ScpiLine,    // the answer line (up to LF) to the port's query, put into a SCPI frame
};

// What Start, and a port opened again during a run, check before the meter's readings count.
enum class StartCheck {
  LineCheck,  // the poll byte, then an answer up to its CR
  DataCheck,  // a meter that sends by itself: enough of its data bytes
  Identity,   // a SCPI instrument: it answers *IDN?, then is configured
};

struct MeterRow {
  int8_t type;
  const char* key;   // command lines and the simulator: metrix35, ...
  const char* name;  // the dialogs and the published meta: "Metrix 3 1/2", ...
  int32_t countRange;
  bool has4000Mark;
  bool polled;  // answers the poll byte (a SCPI meter: its query); otherwise sends by itself
  FrameRule frameRule;
  std::size_t frameLength;  // FixedCr: the frame; NewestLine: the most kept; StxEtx: the payload
  bool waitsForEndChar;     // the reader waits for the line's event character
  platform::LineVariant startLine;
  platform::Timeouts workingTimeouts;  // the run's read time-outs after Start's check
  StartCheck startCheck;
  Reading (*decode)(const Frame& frame, int32_t countRange);
  bool sendsScreens;  // the graphics mode can take screen images from it
  // A unit letter 'F' of a frame that begins with 'O' means degrees Fahrenheit, not farad.
  bool fahrenheitAfterO;
};

// Every meter type, by code.
inline constexpr int kMeterTypeCount = 6;
// The serial meters, the table's first rows: the detection's type question offers these.
inline constexpr int kSerialMeterTypeCount = 5;
std::span<const MeterRow> meterRows();
// The row of a type code; null for meter::None and unknown codes.
const MeterRow* meterRow(int type);
// The row of a command-line key or of the code as digits ("metrix45", "3"); null when none.
const MeterRow* meterRowOfKey(const char* keyOrNumber);

// "1 to 6": the codes a command line takes, as its error texts name them.
std::string meterCodeRange();
// "metrix35, metrix375, ..., scpi".
std::string meterKeyList();

inline bool isScpi(int type) {
  const MeterRow* row = meterRow(type);
  return row != nullptr && row->frameRule == FrameRule::ScpiLine;
}
inline bool isPolled(int type) {
  const MeterRow* row = meterRow(type);
  return row != nullptr && row->polled;
}
inline int32_t countRangeOf(int type) {
  const MeterRow* row = meterRow(type);
  return row != nullptr ? row->countRange : 0;
}
inline bool has4000Mark(int type) {
  const MeterRow* row = meterRow(type);
  return row != nullptr && row->has4000Mark;
}

}  // namespace vq
