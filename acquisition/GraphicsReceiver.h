#pragma once
// The GDM 705 graphics transfer on the reader thread of the graphics port: reassembles screen
// blocks from the line, puts each screen into the shared `graphicsScreen`, posts msg::Redraw to
// the chart view and, while a recording is open, writes the screen as a Z line (msg::WriteError
// to the chart view when that line falls short). It stops on `stopRequested` (after setting
// the port's `readerStopped`) or on `terminateThreads`; the reader thread then goes on with its
// own protocol (waiting for startEvent again, or ending and setting `readerEnded`).
//
// A read that fails at once (a port that was interrupted or has hung up) is followed by a short
// pause, so that a dead line never turns the reader into a busy loop while it waits for Stop.
//
// Ownership and lifetime: the measurement session owns one receiver; the references
// passed in must outlive it. Threads: run() on the reader thread of the port it is given, one
// port at a time. The screen is written byte by byte with relaxed atomic stores; the chart view
// copies it with loadGraphicsScreen while the mode runs.

#include <memory>

#include "acquisition/Acquisition.h"
#include "acquisition/AcquisitionState.h"
#include "acquisition/GraphicsTransfer.h"
#include "core/GraphicsScreen.h"
#include "core/RecordingWriter.h"
#include "core/SessionEvents.h"
#include "core/Tables.h"
#include "platform/SerialPort.h"

namespace vq {

class GraphicsReceiver final : public GraphicsTransfer {
 public:
  // The connection of the port and the pause after a failed read come from `acquisition`.
  GraphicsReceiver(Tables& tables, AcquisitionState& state, GraphicsScreen& graphicsScreen,
                   RecordingWriter& recorder, SessionEvents& events,
                   const Acquisition& acquisition);

  void run(int port) override;

 private:
  void pauseAfterFailure() const;
  void deliver(const GraphicsScreen& image);

  Tables& tables_;
  AcquisitionState& state_;
  GraphicsScreen& screen_;
  RecordingWriter& recorder_;
  SessionEvents& events_;
  const Acquisition& acquisition_;
};

// The shared screen, written while the reader may read it: relaxed atomic byte stores and loads,
// so a screen that arrives while it is drawn shows partly old and partly new, without a data
// race. Any thread.
void storeGraphicsScreen(GraphicsScreen& shared, const GraphicsScreen& image);
GraphicsScreen loadGraphicsScreen(const GraphicsScreen& shared);

}  // namespace vq
