#pragma once
// The GDM 705 graphics transfer, run by a port's reader thread while `graphicsMode` is set.

namespace vq {

class GraphicsTransfer {
 public:
  virtual ~GraphicsTransfer() = default;
  // On the reader thread of `port`, after its startEvent; returns when the mode stops
  // (stopRequested or terminateThreads), after the reader has acknowledged the stop.
  virtual void run(int port) = 0;
};

}  // namespace vq
