#pragma once
// The application's long-lived objects, as the frame, the views and the dialogs reach them. The
// application owns every object referred to here for the whole run (from initInstance to the end
// of the message loop); a window or dialog may keep the context for its own lifetime.
//
// Threads: user-interface thread, except where an object's own header allows more.

#include "acquisition/AcquisitionState.h"
#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/GraphicsScreen.h"
#include "core/SessionEvents.h"
#include "core/Tables.h"
#include "core/TimeAxis.h"
#include "platform/Clock.h"
#include "platform/MessageBus.h"
#include "platform/PortPaths.h"
#include "platform/ProfileStore.h"
#include "platform/Ui.h"

namespace vq {

class RecordingWriter;
class Playback;

struct AppContext {
  Tables& tables;
  AppSettings& settings;
  Catalogue& catalogue;
  AcquisitionState& state;
  platform::MessageBus& bus;
  SessionEvents& events;  // the engine's events, as the windows' messages
  platform::Ui& ui;
  platform::Clock& clock;
  platform::ProfileStore& profile;
  platform::PortPaths& portPaths;
  RecordingWriter& recorder;
  Playback& playback;
  TimeAxis& timeAxis;
  bool& chartHeld;                 // the chart view's held state (scrolled back or playback)
  GraphicsScreen& graphicsScreen;  // the GDM 705 screen the chart view shows in graphics mode
};

}  // namespace vq
