/*
 * Changes the period at which the meters are polled. A command stores the new rate, updates the
 * status pane and the time axis, and hands over to setUpdateRate, which acts only on a running
 * measurement: it restarts the timer, clears stale frames, polls at once and marks a new series.
 * The rate is held twice, in the context and in the shared state.
 */
#include "acquisition/UpdateRate.h"

#include "core/Evaluation.h"
#include "core/RecordingWriter.h"

namespace vq {

namespace {

constexpr const char* kCaption = "Velquor";

}  // namespace

const RateRow* rateRow(int32_t ms) {
  for (const RateRow& row : kRateRows)
    if (row.ms == ms) return &row;
  return nullptr;
}

const RateRow* rateRowOfCommand(int commandId) {
  for (const RateRow& row : kRateRows)
    if (row.commandId == commandId) return &row;
  return nullptr;
}

std::string rateStatusText(const Catalogue& catalogue, int32_t ms) {
  const RateRow* row = rateRow(ms);
  return row ? std::string(catalogue.text(Row::UpdateRate)) + row->statusSuffix : std::string();
}

void UpdateRate::command(int32_t ms) {
  if (ctx_.updateRateMs == ms || rateRow(ms) == nullptr) return;
  ctx_.updateRateMs = ms;
  ctx_.state.updateRateMs.store(ms);
  ctx_.ui.setStatusText(1, rateStatusText(ctx_.catalogue, ms));
  ctx_.timeAxis.setFromInterval(ms);
  // Without a running measurement this returns at once, and startPollTimer later picks up the rate
  // stored above.
  setUpdateRate(ms);
}

bool UpdateRate::restartPollTimer(int32_t ms) {
  Acquisition& acquisition = ctx_.acquisition;
  // The callback holds a reference, so the acquisition must outlive the running timer. The period
  // may be shorter than the rate: with a rateDivisor of 10, 500 ms become 50.
  const bool started = ctx_.pollTimer.start(acquisition.timing().timerPeriodMs(ms),
                                            [&acquisition] { acquisition.timerTick(); });
  ctx_.state.timerId = started ? 1 : 0;
  return started;
}

bool UpdateRate::startPollTimer() {
  ctx_.state.updateRateMs.store(ctx_.updateRateMs);
  return restartPollTimer(ctx_.updateRateMs);
}

void UpdateRate::setUpdateRate(int32_t ms) {
  if (!ctx_.state.measurementRunning.load()) return;
  ctx_.state.updateRateMs.store(ms);
  ctx_.pollTimer.stop();
  if (!restartPollTimer(ms) &&
      ctx_.ui.messageBox(ctx_.catalogue.text(Row::TimerInitError), kCaption,
                         platform::Buttons::RetryCancel) != platform::Answer::Retry)
    return;

  // Frames read but not yet evaluated are dropped before the polls, so that no reader woken by
  // them finds its old frame still waiting, and the first cycle after the change begins fresh.
  for (PortRecord& port : ctx_.tables.ports) {
    port.frameReady.store(false, std::memory_order_release);
    port.answered.store(false);
  }
  // When pollAll returns false, no series line or marker is written and RateChanged is not sent.
  if (!ctx_.acquisition.pollAll()) return;

  // One time serves both the recording's line and the ring's marker, so the new series begins at
  // the same moment in both.
  const SampleTime now = ctx_.clock.now();
  if (ctx_.recorder != nullptr && ctx_.recorder->isRecording()) {
    if (!ctx_.recorder->writeSeriesLine(now, ms)) ctx_.events.notify(event::RecordingFailed{});
    ctx_.recorder->setRecordHeaderWritten(true);
  }
  ctx_.events.notify(event::RateChanged{ms});
  ctx_.tables.ring.appendMarker(now, ms);
  ctx_.events.notify(event::Redraw{.views = event::Chart | (ctx_.xyOpen() ? event::XY : 0u),
                                   .waitFor = event::Chart});
}

}  // namespace vq
