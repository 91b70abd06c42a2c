/*
 * Ties each display window to its title row, bus id, command and stored box, and tracks which
 * windows are open. opened() fills a window's slot; closed() writes the last box into the settings
 * and empties the slot again. closeAll() relies on the caller's destroy callback to lead back into
 * closed().
 */
#include "shell/DisplayRegistry.h"

#include "displays/WindowId.h"

namespace vq {

namespace {

struct WindowFacts {
  Row titleRow;
  WindowId id;
};

// Looked up by enum value, so the rows must stay in DisplayWindow order. A missing row would still
// compile and leave a zeroed entry.
constexpr std::array<WindowFacts, kDisplayWindowCount> kFacts = {{
    {Row::BigText, WindowId::BigView},
    {Row::BarGraph, WindowId::BarGraph},
    {Row::PanelMeter, WindowId::PointerMeter},
    {Row::XYDisplay, WindowId::XYFrame},
}};

const WindowFacts& facts(DisplayWindow window) { return kFacts[static_cast<int>(window)]; }

}  // namespace

Row displayTitleRow(DisplayWindow window) { return facts(window).titleRow; }
WindowId displayWindowId(DisplayWindow window) { return facts(window).id; }
int displayCommandId(DisplayWindow window) {
  return kDisplayWindowCommands[static_cast<int>(window)];
}

std::string DisplayRegistry::openRefusal(DisplayWindow window,
                                         const std::array<GraphRecord, kGraphCount>& graphs,
                                         const Catalogue& catalogue) const {
  if (window != DisplayWindow::XY) return {};
  int active = 0;
  for (const GraphRecord& g : graphs) {
    // One active graph yields the message, two yield an empty string.
    if (!g.slotFree) ++active;
  }
  return active < 2 ? catalogue.text(Row::XYNeedsTwoGraphs) : std::string();
}

WindowBox& DisplayRegistry::storedBox(DisplayWindow window) {
  // Member pointers in DisplayWindow order: the returned reference is the settings field itself,
  // so writing to it updates the settings.
  static constexpr std::array<WindowBox AppSettings::*, kDisplayWindowCount> kBoxes = {
      &AppSettings::bigTextRect, &AppSettings::barGraphRect, &AppSettings::pointerMeterRect,
      &AppSettings::xyRect};
  return settings_.*kBoxes[index(window)];
}

const WindowBox& DisplayRegistry::box(DisplayWindow window) const {
  // The cast only lets the const getter share the table; the box goes out as const.
  return const_cast<DisplayRegistry*>(this)->storedBox(window);
}

void DisplayRegistry::opened(DisplayWindow window, void* windowObject, void* viewObject) {
  Slot& s = slots_[index(window)];
  s.open = true;
  s.windowObject = windowObject;
  s.viewObject = viewObject;
}

void DisplayRegistry::closed(DisplayWindow window, const WindowBox& lastBox) {
  Slot& s = slots_[index(window)];
  // A repeated report must not overwrite the box stored by the first.
  if (!s.open) return;
  storedBox(window) = lastBox;
  s = Slot{};
}

std::array<bool, kDisplayWindowCount> DisplayRegistry::openFlags() const {
  std::array<bool, kDisplayWindowCount> flags{};
  for (int i = 0; i < kDisplayWindowCount; ++i) flags[i] = slots_[i].open;
  return flags;
}

void DisplayRegistry::fillLiveWindows(
    LiveWindows& live,
    const std::function<WindowBox(DisplayWindow, void* windowObject)>& currentBox) const {
  auto take = [&](DisplayWindow w) -> std::optional<WindowBox> {
    if (!isOpen(w)) return std::nullopt;
    return currentBox(w, windowObject(w));
  };
  live.bigText = take(DisplayWindow::BigText);
  live.barGraph = take(DisplayWindow::BarGraph);
  live.pointerMeter = take(DisplayWindow::PointerMeter);
  live.xy = take(DisplayWindow::XY);
}

void DisplayRegistry::closeAll(
    const std::function<void(DisplayWindow, void* windowObject)>& destroy) {
  for (DisplayWindow w : kDisplayCloseOrder) {
    if (!isOpen(w)) continue;
    // Normally calls closed() before returning, which is why the open flag is read again
    // afterwards.
    destroy(w, windowObject(w));
    // A window that failed to report keeps the box it opened with.
    if (isOpen(w)) closed(w, box(w));
  }
}

}  // namespace vq
