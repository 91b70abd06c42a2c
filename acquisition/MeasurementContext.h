#pragma once
// What the measurement commands (Start, Stop, Restart, the update rate, ComMeter from Start) work
// on: the tables, the acquisition, the platform services and the few pieces of the shell's state
// they read or change. Filled in once by the main frame (or velquor-tool log, or a test).
//
// Ownership: references only; everything referred to must outlive the commands that use it.
// Threads: user-interface thread only.

#include <chrono>
#include <cstdint>
#include <functional>

#include "acquisition/Acquisition.h"
#include "acquisition/AcquisitionDialogs.h"
#include "acquisition/AcquisitionState.h"
#include "acquisition/Connection.h"
#include "acquisition/Detection.h"
#include "core/Catalogue.h"
#include "core/GraphDialogs.h"
#include "core/SessionEvents.h"
#include "core/Tables.h"
#include "core/TimeAxis.h"
#include "platform/Clock.h"
#include "platform/PortPaths.h"
#include "platform/Ui.h"
#include "platform/UiTimer.h"

namespace vq {

class RecordingWriter;

struct MeasurementContext {
  Tables& tables;
  AcquisitionState& state;
  Acquisition& acquisition;
  const Catalogue& catalogue;
  platform::Ui& ui;
  SessionEvents& events;
  platform::Clock& clock;
  platform::UiTimer& pollTimer;
  // The UI thread's update rate: AppSettings::updateRateMs (persisted; the evaluation and the
  // recording writer read it too). UpdateRate publishes it to state.updateRateMs.
  int32_t& updateRateMs;
  TimeAxis& timeAxis;  // minorGridMinutes / majorGridMinutes of the chart
  AcquisitionDialogs& dialogs;
  GraphDialogs& graphDialogs;
  PortOpener opener;

  RecordingWriter* recorder = nullptr;       // null: no recording possible
  DetectionLauncher* detection = nullptr;    // null: Start without graphs does nothing
  platform::PortPaths* portPaths = nullptr;  // shown in ComMeterDialog when given
  bool* chartHeld = nullptr;                 // the chart view's held state, cleared by Start
  std::function<bool()> playbackActive{};    // empty: never
  std::function<void()> endPlayback{};
  std::function<bool()> xyDisplayOpen{};  // empty: never open

  bool playing() const { return playbackActive && playbackActive(); }
  bool xyOpen() const { return xyDisplayOpen && xyDisplayOpen(); }
};

}  // namespace vq
