/*
 * Puts a real MeasurementSession on top of fakes, so that a test can run the commands and read
 * their effects from plain members. A test prepares ports with assign and graph slots with graph,
 * then calls the session, which opens ports through a lambda that looks the fake up in a map.
 * Playback, the held chart and the XY display are ordinary flags; the session reaches them through
 * a pointer or lambdas, so a test can change them between two commands.
 */
#pragma once
// The measurement commands on headless backends: tables, a recording bus, a scripted Ui, a manual
// poll timer, a manual clock, scripted dialogs, and fake ports handed out by the opener. The
// Acquisition's threads are not started unless a test does so.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "acquisition/Acquisition.h"
#include "acquisition/AcquisitionDialogs.h"
#include "acquisition/ComMeterModel.h"
#include "acquisition/Measurement.h"
#include "acquisition/MeasurementSession.h"
#include "acquisition/StartProblemModel.h"
#include "acquisition/UpdateRate.h"
#include "acquisition/testing/ScriptedDialogs.h"
#include "core/GraphChooserModel.h"
#include "core/GraphDialogModel.h"
#include "core/RecordingWriter.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/ManualUiTimer.h"
#include "platform/testing/MemoryFileSystem.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/ScriptedUi.h"
#include "tests/acquisition/FakeSerialPort.h"

namespace vq::acqtest {

using vq::fakes::choose;
using vq::fakes::CountingDetection;
using vq::fakes::ScriptedAcquisitionDialogs;
using vq::fakes::ScriptedGraphDialogs;

// The fakes answer at once: Start's line check need not wait for them.
inline WorkerTiming lineCheckWithoutPause() {
  WorkerTiming timing;
  timing.lineCheckPause = std::chrono::milliseconds(0);
  return timing;
}

struct MeasurementFixture : ::testing::Test {
  MeasurementFixture() {
    catalogue.applyLanguage(Language::English);
    tables.ring.reset(rate, clock.now());
  }

  // A port with a meter and a fake that answers its polls.
  FakeSerialPort& assign(int port, int type) {
    tables.ports[port].meterType = static_cast<int8_t>(type);
    // The count range follows from the meter type, so the two are set together.
    tables.ports[port].countRange = countRangeOf(type);
    auto fake = std::make_shared<FakeSerialPort>();
    // The GDM 705 frame is 26 bytes: a start byte, 24 characters and an end byte. The start byte
    // is a literal of its own because a \x escape takes every hex digit that follows and would
    // swallow the AA.
    if (type == meter::Gdm705)
      fake->answerDrains(std::string("\x02") + "AA0012340V  DC  0001    " + "\x03");
    else
      fake->answerPolls(type == meter::Vc506 ? "DC  1.234  V\r" : "DC -1.234  V \r");
    // Assigning a port again drops the map's hold on the earlier fake, so a reference returned
    // before may no longer be valid.
    fakes[port] = fake;
    return *fake;
  }
  GraphRecord& graph(int slot, int32_t s1, int32_t s2 = kNoSource, int32_t s3 = kNoSource) {
    GraphRecord& g = tables.graphs[slot];
    g.slotFree = false;
    g.source[0] = s1;
    g.source[1] = s2;
    g.source[2] = s3;
    g.colour = slot;
    return g;
  }
  int chartRedraws() const {
    int n = 0;
    for (const auto& r : bus.records())
      if (r.target == WindowId::ChartView &&
          std::holds_alternative<platform::msg::Redraw>(r.message))
        ++n;
    return n;
  }

  Tables tables;
  AcquisitionState state;
  platform::testing::RecordingBus bus;
  ViewRouter views{bus};
  Catalogue catalogue;
  platform::testing::ScriptedUi ui;
  platform::testing::ManualClock clock{936000000, 250};
  platform::testing::ManualUiTimer timer;
  platform::MemoryFileSystem files;
  int32_t rate = 1000;
  TimeAxis timeAxis;
  ScriptedAcquisitionDialogs dialogs;
  ScriptedGraphDialogs graphDialogs;
  CountingDetection detection;
  RecordingWriter recorder{tables, catalogue, clock, files, rate};
  bool chartHeld = true;
  bool playing = false;
  bool xyOpen = false;
  int playbackEnds = 0;
  std::map<int, std::shared_ptr<FakeSerialPort>> fakes;
  std::vector<int> opened;
  // Members are built in order of declaration. The session takes references and pointers to those
  // above, so it must stay below them, and acquisition, which is obtained from the session, must
  // come after it.
  MeasurementSession session{
      {.tables = tables,
       .catalogue = catalogue,
       .events = views,
       .clock = clock,
       .ui = ui,
       .pollTimer = timer,
       .openPort = [this](int port, std::string& error) -> std::shared_ptr<platform::SerialPort> {
         // Logged before the lookup, so the list also holds attempts on ports that have no fake,
         // in the order of the calls.
         opened.push_back(port);
         auto it = fakes.find(port);
         if (it == fakes.end()) {
           error = "2";
           return nullptr;
         }
         return it->second;
       },
       .dialogs = dialogs,
       .graphDialogs = graphDialogs,
       .updateRateMs = rate,
       .timing = lineCheckWithoutPause(),
       .recorder = &recorder,
       .state = &state,
       .timeAxis = &timeAxis,
       .detection = &detection,
       .chartHeld = &chartHeld,
       .playbackActive = [this] { return playing; },
       .endPlayback =
           [this] {
             ++playbackEnds;
             playing = false;
           },
       .xyDisplayOpen = [this] { return xyOpen; }}};
  Acquisition& acquisition = session.acquisition();
};

}  // namespace vq::acqtest
