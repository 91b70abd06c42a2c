#pragma once
// When a menu item or tool bar button is enabled and when it carries a check mark: a pure rule per
// command over a snapshot of the program's state, evaluated each time a menu is shown (and for the
// tool bar while the program is idle), so a button is enabled exactly when its menu item is.
// The frame also asks the rule again when a command arrives, so a shortcut or a click on a stale
// button does nothing while its command is disabled.

#include <array>
#include <cstdint>
#include <optional>

#include "shell/CommandIds.h"

namespace vq {

enum class DisplayWindow : int { BigText = 0, BarGraph, PointerMeter, XY, Count };

// The command of each display window's menu item and tool bar button, in DisplayWindow order.
inline constexpr std::array<int, static_cast<int>(DisplayWindow::Count)> kDisplayWindowCommands = {
    cmd::BigText, cmd::BarGraph, cmd::PointerMeter, cmd::XYDisplay};

// The display window a command opens; none for any other id.
std::optional<DisplayWindow> displayWindowOfCommand(int id);

struct CommandState {
  bool recording = false;
  bool playbackActive = false;
  bool measurementRunning = false;
  bool detectionRunning = false;
  bool watching = false;  // a remote station is shown: nothing is measured or set up here
  int32_t updateRateMs = 1000;
  std::array<bool, static_cast<int>(DisplayWindow::Count)> windowOpen{};
  bool statisticsShown = false;
  bool cursorsShown = false;
};

struct CommandUi {
  bool enabled = true;
  bool checked = false;
  bool operator==(const CommandUi&) const = default;
};

CommandUi commandUi(int id, const CommandState& state);

// Whether the command's item can carry a check mark (the rates, the display windows, the
// statistics panel and the cursor table).
bool commandCanBeChecked(int id);

// The update-rate commands: the period of a rate command, or 0 for any other id.
int32_t ratePeriodOf(int id);

}  // namespace vq
