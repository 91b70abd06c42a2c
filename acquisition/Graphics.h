#pragma once
// The start of the GDM 705 graphics mode: the command "Start GDM705 Grafikmode" and the
// msg::StartGdm705 handler. Without a GDM 705 assigned it hands over to the GDM 705-only
// detection, which posts msg::StartGdm705 once it has found one. Otherwise it opens the
// highest-numbered GDM 705 port with the graphics line settings, checks that data come (asking
// whether to go on when none do), and hands the port to its reader thread, which runs the
// transfer (GraphicsReceiver) while `graphicsMode` is set. Stop ends the mode.
//
// Threads: user-interface thread only. The references in GraphicsStartContext must outlive the
// call.

#include <functional>
#include <memory>
#include <string>

#include "acquisition/AcquisitionState.h"
#include "acquisition/Connection.h"
#include "acquisition/Detection.h"
#include "core/Catalogue.h"
#include "core/RecordingWriter.h"
#include "core/Tables.h"
#include "platform/SerialPort.h"
#include "platform/Ui.h"

namespace vq {

struct GraphicsStartContext {
  Tables& tables;
  AcquisitionState& state;
  const Catalogue& catalogue;
  platform::Ui& ui;
  DetectionLauncher& detection;
  RecordingWriter& recorder;
  PortOpener openPort;
  std::function<void()> endPlayback;  // ends a playback when one runs; may be empty
  // Hands the open connection to the run and starts the port's reader on it
  // (Acquisition::setConnection, which Stop closes, then Acquisition::startReader, so that a Stop
  // right after waits for that reader's acknowledgement). Required.
  std::function<void(int port, std::shared_ptr<platform::SerialPort>)> handOver;
};

enum class GraphicsStartResult {
  Started,           // the reader has been handed the port
  DetectionStarted,  // no GDM 705 assigned: the detection searches for one
  Failed,            // opening or configuring failed (reported), or the detection could not start
  Cancelled,         // no data, and the user chose Cancel
};

// Whether the command is enabled: no measurement and no detection runs.
bool graphicsCommandEnabled(const AcquisitionState& state);

GraphicsStartResult startGraphicsMode(const GraphicsStartContext& ctx);

}  // namespace vq
