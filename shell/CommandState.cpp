#include "shell/CommandState.h"

#include "acquisition/UpdateRate.h"
#include "shell/CommandIds.h"

namespace vq {

namespace {

bool open(const CommandState& s, DisplayWindow w) { return s.windowOpen[static_cast<int>(w)]; }

// The window commands: one window of each kind, none during a playback.
CommandUi windowCommand(const CommandState& s, DisplayWindow w) {
  return {!open(s, w) && !s.playbackActive, open(s, w)};
}

}  // namespace

std::optional<DisplayWindow> displayWindowOfCommand(int id) {
  for (int i = 0; i < static_cast<int>(kDisplayWindowCommands.size()); ++i)
    if (kDisplayWindowCommands[i] == id) return static_cast<DisplayWindow>(i);
  return std::nullopt;
}

int32_t ratePeriodOf(int id) {
  const RateRow* row = rateRowOfCommand(id);
  return row ? row->ms : 0;
}

bool commandCanBeChecked(int id) {
  return ratePeriodOf(id) != 0 || displayWindowOfCommand(id).has_value() || id == cmd::Statistics ||
         id == cmd::Cursors;
}

namespace {

// While a station is watched its meters, graphs and rate are the station's; what arrives can be
// recorded.
bool disabledWhileWatching(int id) {
  if (ratePeriodOf(id) != 0) return true;
  switch (id) {
    case cmd::ReadStart:
    case cmd::Start:
    case cmd::StartGdm705:
    case cmd::Stop:
    case cmd::Restart:
    case cmd::ClearDisplay:
    case cmd::ComMeter:
    case cmd::Mqtt:
    case cmd::WatchStation:
    case cmd::GraphNew:
    case cmd::GraphChange:
    case cmd::GraphDelete:
      return true;
    default:
      return false;
  }
}

}  // namespace

CommandUi commandUi(int id, const CommandState& s) {
  if (s.watching && disabledWhileWatching(id)) {
    const int32_t period = ratePeriodOf(id);
    return {false, period != 0 && period == s.updateRateMs};
  }
  if (const int32_t period = ratePeriodOf(id)) {
    const bool current = period == s.updateRateMs;
    return {!current && !s.playbackActive, current};
  }
  // The X-Y handler answers fewer than two graphs with a message, which needs a command that can
  // be issued: the same rule as the other windows.
  if (const std::optional<DisplayWindow> window = displayWindowOfCommand(id))
    return windowCommand(s, *window);
  switch (id) {
    case cmd::SaveOnFile:
      return {!s.recording && !s.playbackActive};
    case cmd::Close:
      return {s.recording};
    case cmd::ReadStart:
      return {!s.measurementRunning && !s.playbackActive};
    case cmd::ReadStopDe:
    case cmd::ReadStopEn:
      return {s.playbackActive};
    case cmd::RecentFile:
      return {false};
    case cmd::Start:
    case cmd::StartGdm705:
      return {!s.measurementRunning && !s.detectionRunning};
    case cmd::Stop:
      return {s.measurementRunning || s.playbackActive};
    case cmd::ClearDisplay:
      return {!s.measurementRunning};
    case cmd::Restart:
      return {s.measurementRunning};
    case cmd::ComMeter:
      return {!s.measurementRunning && !s.detectionRunning && !s.playbackActive};
    case cmd::Mqtt:  // the broker of a run is the one it started with
      return {!s.measurementRunning};
    case cmd::Statistics:
      return {true, s.statisticsShown};
    case cmd::Cursors:
      return {true, s.cursorsShown};
    case cmd::WatchStation:  // the ring is the station's then
      return {!s.measurementRunning && !s.detectionRunning && !s.playbackActive};
    case cmd::GraphNew:
    case cmd::GraphChange:
    case cmd::GraphDelete:
      return {!s.detectionRunning};
    default:
      return {};
  }
}

}  // namespace vq
