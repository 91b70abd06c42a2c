#pragma once
// The GDM 705 graphics transfer on the reader thread of the graphics port: reassembles screen
// blocks from the line, puts each screen into the shared `graphicsScreen`, posts UM_VIEW_UPDATE
// 255 to the chart view and, while a recording is open, writes the screen as a Z line (sub-code
// 3 to the chart view when that line falls short). It stops on `stopRequested` (after setting
// the port's `readerStopped`) or on `terminateThreads`; the reader thread then goes on with its
// own protocol (waiting for startEvent again, or ending and setting `readerEnded`).
//
// A read that fails at once (a port that was interrupted or has hung up) is followed by a short
// pause, so that a dead line never turns the reader into a busy loop while it waits for Stop.
//
// Ownership and lifetime: the application owns one receiver for the whole run; the references
// passed in must outlive it. Threads: run() on the reader thread of the port it is given, one
// port at a time. The screen is written byte by byte with relaxed atomic stores; the chart view
// copies it with loadGraphicsScreen while the mode runs.

#include <functional>
#include <memory>

#include "acquisition/AcquisitionState.h"
#include "acquisition/GraphicsTransfer.h"
#include "core/GraphicsScreen.h"
#include "core/RecordingWriter.h"
#include "core/Tables.h"
#include "platform/MessageBus.h"
#include "platform/SerialPort.h"

namespace vq {

class GraphicsReceiver final : public GraphicsTransfer {
 public:
  // Gives the connection of a port from the reader thread (Acquisition::connection). Required: the
  // reader has nothing else it may safely read the connection from.
  using ConnectionOf = std::function<std::shared_ptr<platform::SerialPort>(int port)>;

  GraphicsReceiver(Tables& tables, AcquisitionState& state, GraphicsScreen& graphicsScreen,
                   RecordingWriter& recorder, platform::MessageBus& bus, ConnectionOf connectionOf);

  void run(int port) override;

 private:
  void pauseAfterFailure() const;
  void deliver(const GraphicsScreen& image);

  Tables& tables_;
  AcquisitionState& state_;
  GraphicsScreen& screen_;
  RecordingWriter& recorder_;
  platform::MessageBus& bus_;
  ConnectionOf connectionOf_;
};

// The shared screen, written while the reader may read it: relaxed atomic byte stores and loads,
// so a screen that arrives while it is drawn shows partly old and partly new, without a data
// race. Any thread.
void storeGraphicsScreen(GraphicsScreen& shared, const GraphicsScreen& image);
GraphicsScreen loadGraphicsScreen(const GraphicsScreen& shared);

}  // namespace vq
