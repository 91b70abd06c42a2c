#pragma once
// The clients of the bar-graph, pointer-meter and X-Y windows: the displays' widgets
// (displays/qt) with the handlers DisplayWindows registers while a window is open. The X-Y
// display prints through the dialogs' Printing, so the printer chosen once serves every job.
//
// Threads: user-interface thread only. `printing` outlives the windows.

#include "shell/qt/DisplayWindows.h"
#include "shell/qt/Printing.h"

namespace vq {

DisplayContent barGraphContent(QWidget* window, AppContext& app);
DisplayContent pointerMeterContent(QWidget* window, AppContext& app);
DisplayContent xyContent(QWidget* window, AppContext& app, Printing& printing);

// Gives the three windows their clients.
void installDisplayContents(DisplayWindows& windows, Printing& printing);

}  // namespace vq
