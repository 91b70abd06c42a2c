/*
 * Receives graphics screens from a serial line on a reader thread and hands them on. The loop in
 * run() reads into a block assembler, and a completed block becomes an image that deliver()
 * stores, announces to the chart and passes to an open recording. The stop flags are tested before
 * and after a read, and also between the slices of the failure pause.
 */
#include "acquisition/GraphicsReceiver.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "acquisition/GraphicsBlock.h"
#include "core/Evaluation.h"
#include "platform/SerialPort.h"

namespace vq {

void storeGraphicsScreen(GraphicsScreen& shared, const GraphicsScreen& image) {
  for (std::size_t k = 0; k < shared.size(); ++k) {
    std::atomic_ref<uint8_t>(shared[k]).store(image[k], std::memory_order_relaxed);
  }
}

GraphicsScreen loadGraphicsScreen(const GraphicsScreen& shared) {
  GraphicsScreen copy{};
  // std::atomic_ref needs a non-const object here; the cast only serves the loads, nothing is
  // written through it.
  auto& bytes = const_cast<GraphicsScreen&>(shared);
  for (std::size_t k = 0; k < copy.size(); ++k) {
    copy[k] = std::atomic_ref<uint8_t>(bytes[k]).load(std::memory_order_relaxed);
  }
  return copy;
}

GraphicsReceiver::GraphicsReceiver(Tables& tables, AcquisitionState& state,
                                   GraphicsScreen& graphicsScreen, RecordingWriter& recorder,
                                   SessionEvents& events, const Acquisition& acquisition)
    : tables_(tables),
      state_(state),
      screen_(graphicsScreen),
      recorder_(recorder),
      events_(events),
      acquisition_(acquisition) {}

void GraphicsReceiver::pauseAfterFailure() const {
  const WorkerTiming& timing = acquisition_.timing();
  // Sleeps in slices so that a stop is noticed after about one ackSlice instead of the whole
  // pause.
  for (auto waited = std::chrono::milliseconds(0); waited < timing.graphicsFailurePause;
       waited += timing.ackSlice) {
    if (state_.terminateThreads || state_.stopRequested) return;
    std::this_thread::sleep_for(timing.ackSlice);
  }
}

void GraphicsReceiver::deliver(const GraphicsScreen& image) {
  // Stored before the redraw is posted, so the chart finds the new image when it reacts.
  storeGraphicsScreen(screen_, image);
  events_.notify(event::Redraw{.views = event::Chart});
  if (recorder_.isRecording() && !recorder_.writeScreenLine(image)) {
    events_.notify(event::RecordingFailed{});
  }
}

void GraphicsReceiver::run(int port) {
  if (port < 0 || port >= kPortCount) return;
  PortRecord& record = tables_.ports[port];
  // The shared pointer held here keeps the port object alive until run() returns.
  const std::shared_ptr<platform::SerialPort> line = acquisition_.connection(port);
  // 2100 bytes: kept off the reader's stack frame of the cycle loop, made once per mode start.
  auto assembler = std::make_unique<ScreenBlockAssembler>();
  for (;;) {
    // Tested first: with both flags set the loop ends without setting readerStopped.
    if (state_.terminateThreads) return;
    if (state_.stopRequested) {
      record.readerStopped = true;
      return;
    }
    // Preset to a failure with no bytes, so a missing connection takes the pause below.
    platform::IoResult r{platform::IoStatus::Failed, 0, 0};
    if (line) r = line->read(assembler->target(), assembler->wanted());
    // Bytes from this read are dropped; the top of the loop handles the exit.
    if (state_.terminateThreads) continue;
    if (state_.stopRequested) continue;
    const bool failed =
        r.status == platform::IoStatus::Failed || r.status == platform::IoStatus::Interrupted;
    // The count is passed on even after a failed read, so bytes that came before the error are
    // kept and no pause follows them.
    if (assembler->received(r.count)) {
      deliver(buildGraphicsScreen(assembler->block()));
    } else if (failed && r.count == 0) {
      pauseAfterFailure();
    }
  }
}

}  // namespace vq
