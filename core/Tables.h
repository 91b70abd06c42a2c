#pragma once
// The measurement tables: four ports, eight graph slots and the ring of samples the windows draw.
//
// Ownership and threads: one Tables object lives for the whole run (the application owns it; tests
// make their own). The user-interface thread alone writes the graphs, the ring and the settings.
// A reader thread writes only its own PortRecord's frame and acquisition flags; it writes `frame`,
// then sets `frameReady` with release, and the evaluation reads `frameReady` with acquire before it
// copies the frame.

#include <array>
#include <atomic>
#include <cstdint>

#include "core/MeterTable.h"
#include "core/SampleRing.h"
#include "core/TableSizes.h"
#include "platform/Clock.h"

namespace vq {

// Operator codes of GraphRecord::operation and ::correctionOp.
namespace op {
inline constexpr int32_t None = 0;
inline constexpr int32_t Add = 1;
inline constexpr int32_t Sub = 2;
inline constexpr int32_t Mul = 3;
inline constexpr int32_t Div = 4;
}  // namespace op

struct PortRecord {
  PortRecord() = default;
  PortRecord(const PortRecord&) = delete;
  PortRecord& operator=(const PortRecord&) = delete;

  int32_t countRange = 0;
  int8_t meterType = meter::None;
  // Windows-1252 letters; only the first character of each is used.
  char unitCode[5] = {};
  char unitCandidate[5] = {};
  char modeCode[5] = {};
  char modeCandidate[5] = {};
  Frame frame{};  // written by the port's reader before it sets frameReady

  std::atomic<bool> modePending{true};
  std::atomic<bool> unitPending{true};
  std::atomic<bool> pollPending{false};
  std::atomic<bool> frameReady{false};
  std::atomic<bool> answered{false};
  std::atomic<bool> writeOk{false};
  std::atomic<bool> readerStopped{false};
  std::atomic<bool> readerEnded{false};
};

struct GraphRecord {
  int32_t displayCounts = 2000;
  int32_t sourceCounts = 2000;
  int32_t source[3] = {kNoSource, kNoSource, kNoSource};
  float correction[3] = {1.0f, 1.0f, 1.0f};
  float autoScale = 1.0f;
  float chartScale = 1.0f;
  float xyScale = 1.0f;
  float barScale = 1.0f;
  float pointerScale = 1.0f;
  int32_t operation[2] = {op::None, op::None};
  int32_t correctionOp[3] = {op::None, op::None, op::None};
  int32_t colour = kNoColour;
  char unitText[5] = {};  // Windows-1252, at most 3 characters, NUL-terminated
  bool slotFree = true;
  bool chartAutoScale = true;
  bool xyAutoScale = true;
  bool barAutoScale = true;
  bool pointerAutoScale = true;
};

// The three tables plus the flags kept with them.
struct Tables {
  Tables();  // defaults of program start; ring of 1600 slots

  std::array<PortRecord, kPortCount> ports;
  std::array<GraphRecord, kGraphCount> graphs;
  SampleRing ring;

  bool uses4000Counts = false;
  bool unitsDirty = false;
  bool chartViewExists = false;
};

// Removes port p's readings from the history; resets the ring to one marker (with the given
// interval and time) when nothing drawable is left.
void invalidatePort(Tables& tables, int port, int32_t updateRateMs, const SampleTime& now);

// 10^e as a single-precision constant for -25..20; 1e20 above, 1e-26 below.
float pow10f(int32_t e);

// Unit text of a unit letter (Windows-1252): 'O' "OHM", 'X' "Hz", 'C'/'^' "\xB0" "C", ...
// `gdmFahrenheit`: the source is a GDM 705 whose frame begins with 'O', so 'F' means degrees.
// Writes at most 4 bytes plus NUL into out.
void unitTextOfLetter(char letter, bool gdmFahrenheit, char out[5]);

}  // namespace vq
