/*
 * Carries out the start, stop and restart of a measurement. start() first lets the user repair
 * graphs and ports that do not match, then opens the connections, starts the readers and the poll
 * timer, and only then sets measurementRunning. stop() first waits for the readers, then ends the
 * timer and the recording and closes the connections. Both work through the shared context, whose
 * tables and state flags the repairs and the commands change in place.
 */
#include "acquisition/Measurement.h"

#include "acquisition/MeterAssignment.h"
#include "acquisition/StartProblemModel.h"
#include "core/Evaluation.h"
#include "core/GraphDefinition.h"
#include "core/RecordingCommands.h"
#include "core/RecordingWriter.h"

namespace vq {

namespace {

constexpr const char* kCaption = "Velquor";

// The range test comes first, so a source that is no port index never reaches the table.
bool isPortWithMeter(const Tables& tables, int32_t source) {
  return source >= 0 && source < kPortCount && tables.ports[source].meterType != meter::None;
}

}  // namespace

// Playback does not block a start, because start() ends it itself.
bool Measurement::canStart() const {
  return !ctx_.state.measurementRunning.load() && !ctx_.state.detectionRunning.load();
}
bool Measurement::canStop() const { return ctx_.state.measurementRunning.load() || ctx_.playing(); }
// Exactly the opposite of canRestart(): restart() serves as Clear Display while idle and as
// Restart while running.
bool Measurement::canClearDisplay() const { return !ctx_.state.measurementRunning.load(); }
bool Measurement::canRestart() const { return ctx_.state.measurementRunning.load(); }

// The consistency check runs before anything else is touched, so an abort or a detection leaves a
// playback and the connections as they were. The repairs the user made in the tables stay.
StartResult Measurement::start() {
  switch (checkConsistency()) {
    case Check::Abort:
      postAbortRedraw();
      return StartResult::Aborted;
    case Check::Detect:
      if (ctx_.detection != nullptr) ctx_.detection->startDetection(DetectionKind::Full);
      return StartResult::Detecting;
    case Check::Consistent:
      break;
  }

  // Cleared before the readers start, since a request left from the last stop would end the new
  // run.
  ctx_.state.stopRequested.store(false);
  if (ctx_.playing() && ctx_.endPlayback) ctx_.endPlayback();
  for (PortRecord& port : ctx_.tables.ports) {
    port.modePending.store(true);
    port.unitPending.store(true);
    port.pollPending.store(false);
  }
  ctx_.ui.setStatusText(0, ctx_.catalogue.text(Row::StartMeasure));

  if (!openConnections()) {
    // Ports set up before the failing one already have their connection stored in the acquisition.
    // No reader has been started yet, so there is no stop to wait for.
    ctx_.acquisition.closeConnections();
    ctx_.ui.setStatusText(0, ctx_.catalogue.text(Row::ErrorAbort));
    return StartResult::Failed;
  }

  if (ctx_.recorder != nullptr) {
    ctx_.recorder->setRecordHeaderWritten(false);
    ctx_.recorder->setRecordConfigWritten(false);
  }

  if (!rate_.startPollTimer()) {
    ctx_.ui.messageBox(ctx_.catalogue.text(Row::NoTimerInit), kCaption, platform::Buttons::Ok);
    // The readers have their start events: take them back before the connections go.
    ctx_.acquisition.requestStop();
    ctx_.acquisition.awaitStopped();
    ctx_.acquisition.closeConnections();
    return StartResult::Failed;
  }

  // Set only after the readers and the timer are up, so the failure returns above need not take it
  // back.
  ctx_.state.measurementRunning.store(true);
  ctx_.state.watchdog.store(4);
  if (ctx_.chartHeld != nullptr) *ctx_.chartHeld = false;
  rate_.setUpdateRate(ctx_.updateRateMs);
  ctx_.timeAxis.setFromMarker(ctx_.tables.ring, 0);
  return StartResult::Running;
}

// Works in two passes: the first opens a connection for each port with a meter, the second starts
// the readers. On false the caller must close what the first pass stored.
bool Measurement::openConnections() {
  ctx_.acquisition.beginRun();
  ConnectionSetup setup(ctx_.catalogue, ctx_.ui, ctx_.opener);
  setup.setTiming(ctx_.acquisition.timing());
  setup.setScpiSettings(ctx_.acquisition.scpiSettings());
  // A meter whose device goes away during the run is opened again once it is back.
  ctx_.acquisition.setReopener([opener = ctx_.opener, timing = ctx_.acquisition.timing(),
                                scpi = ctx_.acquisition.scpiSettings()](
                                   int port, int meterType, const Acquisition::Opened& opened) {
    // The opener and the timing are copies captured at the start of the run, so a reopening does
    // not reach back into this object for them.
    return reopenConnection(opener, port, meterType, timing, opened, scpi[port]);
  });
  for (int p = 0; p < kPortCount; ++p) {
    // Cleared for ports without a meter too, so no identity from an earlier run remains.
    ctx_.acquisition.setIdentity(p, {});
    const int type = ctx_.tables.ports[p].meterType;
    if (type == meter::None) continue;
    std::shared_ptr<platform::SerialPort> connection = setup.setUp(p, type);
    if (!connection) return false;
    ctx_.acquisition.setIdentity(p, setup.identity(p));
    ctx_.acquisition.setConnection(p, std::move(connection));
  }
  // Only now the readers start: a Start that fails halfway leaves none of them holding a
  // connection that is about to be closed.
  for (int p = 0; p < kPortCount; ++p)
    if (ctx_.tables.ports[p].meterType != meter::None) ctx_.acquisition.startReader(p);
  return true;
}

// Repeats until a full pass needs no repair, because one repair can cause the next mismatch.
// Example: the only graph uses a port without a meter and the user lets it be removed; the second
// pass finds no graph and returns Detect.
Measurement::Check Measurement::checkConsistency() {
  for (;;) {
    // Rebuilt in each pass, as a repair may have changed which ports the graphs use.
    bool used[kPortCount] = {};
    bool changed = false;
    bool abort = false;
    checkGraphs(used, changed, abort);
    if (abort) return Check::Abort;
    if (changed) continue;

    bool anyGraph = false;
    for (const GraphRecord& graph : ctx_.tables.graphs)
      if (!graph.slotFree) anyGraph = true;
    // Decided before the ports are checked, so with no graph at all the user is not asked about
    // each unused meter.
    if (!anyGraph) return Check::Detect;

    // Reached only when the graphs needed no repair, so the marks in `used` are complete.
    checkPorts(used, changed, abort);
    if (abort) return Check::Abort;
    if (!changed) return Check::Consistent;
  }
}

void Measurement::checkGraphs(bool used[kPortCount], bool& changed, bool& abort) {
  Tables& tables = ctx_.tables;
  for (int slot = 0; slot < kGraphCount; ++slot) {
    GraphRecord& graph = tables.graphs[slot];
    if (graph.slotFree) continue;
    // An operation without its second operand is dropped. Without source 1 both go, even if source
    // 2 is set; source 2 is still checked below.
    if (graph.source[1] == kNoSource) graph.operation[0] = graph.operation[1] = op::None;
    if (graph.source[2] == kNoSource) graph.operation[1] = op::None;

    bool fits = true;
    for (int i = 0; i < 3; ++i) {
      const int32_t source = graph.source[i];
      // Sources 1 and 2 may be absent; source 0 is always checked.
      if (i > 0 && source == kNoSource) continue;
      if (isPortWithMeter(tables, source))
        used[source] = true;
      else
        fits = false;
    }
    if (fits) continue;

    StartProblemChoice choice;
    // The dialog gets a number counted from 1, so slot 0 is passed as 1. A cancelled dialog counts
    // as an abort.
    if (!runStartProblem(StartProblemForm::GraphWithoutPort, slot + 1, choice) ||
        choice == StartProblemChoice::AbortStart) {
      abort = true;
      return;
    }
    switch (choice) {
      case StartProblemChoice::ModifyGraph:
        modifyGraph(slot);
        break;
      case StartProblemChoice::ModifyComport:
        modifyComport();
        break;
      default:
        graph.slotFree = true;
        graph.colour = kNoColour;
        break;
    }
    // Set whatever the repair dialog did. If the user left it without a change, the next pass asks
    // the same question again.
    changed = true;
  }
}

void Measurement::checkPorts(const bool used[kPortCount], bool& changed, bool& abort) {
  for (int p = 0; p < kPortCount; ++p) {
    if (ctx_.tables.ports[p].meterType == meter::None || used[p]) continue;
    StartProblemChoice choice;
    if (!runStartProblem(StartProblemForm::PortWithoutGraph, p + 1, choice) ||
        choice == StartProblemChoice::AbortStart) {
      abort = true;
      return;
    }
    switch (choice) {
      case StartProblemChoice::ModifyComport:
        modifyComport();
        break;
      case StartProblemChoice::ModifyGraph:
        modifyGraph(p);  // the graph slot with the port's index
        break;
      default:
        // The remaining choice takes the meter off the port, so the port is skipped from then on.
        ctx_.tables.ports[p].meterType = meter::None;
        break;
    }
    changed = true;
  }
}

bool Measurement::runStartProblem(StartProblemForm form, int number, StartProblemChoice& choice) {
  StartProblemModel model(ctx_.catalogue, form, number);
  const bool ok = ctx_.dialogs.runStartProblem(model);
  // Filled in even when the dialog was cancelled, so callers must test the result first.
  choice = model.choice();
  return ok;
}

void Measurement::modifyGraph(int slot) {
  const GraphCommandContext graphCtx{ctx_.tables, ctx_.catalogue,    ctx_.ui,
                                     ctx_.events, ctx_.graphDialogs, false};
  graphChange(graphCtx, slot);
}

void Measurement::modifyComport() {
  comMeter({ctx_.tables, ctx_.catalogue, ctx_.dialogs, ctx_.events, ctx_.portPaths});
}

void Measurement::postAbortRedraw() {
  ctx_.events.notify(event::Redraw{.views = event::Chart | (ctx_.xyOpen() ? event::XY : 0u)});
}

bool Measurement::stop() {
  // Playback takes precedence: stopping it ends the command without touching connections or
  // recording.
  if (ctx_.playing()) {
    if (ctx_.endPlayback) ctx_.endPlayback();
    return true;
  }
  bool acknowledged = true;
  if (ctx_.state.measurementRunning.load()) {
    ctx_.acquisition.requestStop();
    ctx_.state.measurementRunning.store(false);
    ctx_.ui.setStatusText(0, ctx_.catalogue.text(Row::ClosingPorts));
    // The timer, the recording and the connections are dealt with after this wait. A reader that
    // does not answer in time does not hold them up; it only makes the result false.
    acknowledged = ctx_.acquisition.awaitStopped();
    // In graphics mode the poll timer is left alone. The flag is tested here, so it may be cleared
    // only at the end.
    if (!ctx_.state.graphicsMode.load()) {
      if (!ctx_.pollTimer.stop())
        ctx_.ui.messageBox(ctx_.catalogue.text(Row::KillTimerError), kCaption,
                           platform::Buttons::Ok);
      ctx_.state.timerId = 0;
    }
    for (PortRecord& port : ctx_.tables.ports) {
      port.modePending.store(true);
      port.unitPending.store(true);
      port.pollPending.store(false);
    }
    if (ctx_.recorder != nullptr) endRecording(*ctx_.recorder, &ctx_.ui, ctx_.catalogue);
  }
  // Also reached when no measurement was running.
  ctx_.acquisition.closeConnections();
  ctx_.ui.setStatusText(0, ctx_.catalogue.text(Row::MeasurementEnd));
  ctx_.state.graphicsMode.store(false);
  return acknowledged;
}

void Measurement::restart() {
  ctx_.acquisition.newSeries();
  ctx_.tables.ring.reset(ctx_.updateRateMs, ctx_.clock.now());
  // The XY view is redrawn only if open, and it is not among the views waited for.
  ctx_.events.notify(
      event::Redraw{.views = event::BigText | event::Chart | (ctx_.xyOpen() ? event::XY : 0u),
                    .waitFor = event::BigText | event::Chart});
}

}  // namespace vq
