/*
 * Takes a port from the meter table to a running screen transfer, or launches the detection when
 * no assigned meter sends screens. The port is opened, configured, drained and checked for data in
 * that order, and the run flags are set only after the last exit that gives up. Until the
 * hand-over this code holds the connection, so the failing and cancelled paths close it
 * themselves.
 */
#include "acquisition/Graphics.h"

#include <memory>

#include "acquisition/DetectProbes.h"
#include "core/TextPattern.h"
#include "platform/LineVariants.h"

namespace vq {

namespace {

void reportFailure(const GraphicsStartContext& ctx, const std::string& text) {
  ctx.ui.messageBox(text, kConnectionMessageCaption, platform::Buttons::Ok);
  ctx.ui.setStatusText(0, ctx.catalogue.text(Row::ErrorAbort));
}

}  // namespace

bool graphicsCommandEnabled(const AcquisitionState& state) {
  return !state.measurementRunning && !state.detectionRunning;
}

GraphicsStartResult startGraphicsMode(const GraphicsStartContext& ctx) {
  ctx.state.stopRequested = false;
  // Done for all ports, even when the call then only launches the detection.
  for (PortRecord& p : ctx.tables.ports) {
    p.modePending = true;
    p.unitPending = true;
    p.pollPending = false;
  }

  int port = -1;
  // `port` is both the result and the loop's end: with matching meters on 1 and 3, index 3 is
  // taken and 1 is never looked at.
  for (int k = kPortCount - 1; k >= 0 && port < 0; --k) {
    const MeterRow* row = meterRow(ctx.tables.ports[k].meterType);
    if (row != nullptr && row->sendsScreens) port = k;
  }
  if (port < 0) {
    return ctx.detection.startDetection(DetectionKind::Gdm705Only)
               ? GraphicsStartResult::DetectionStarted
               : GraphicsStartResult::Failed;
  }

  ctx.ui.setStatusText(0, ctx.catalogue.text(Row::StartMeasure));
  if (ctx.endPlayback) ctx.endPlayback();

  std::string openError;
  const std::shared_ptr<platform::SerialPort> line = ctx.openPort(port, openError);
  if (!line) {
    reportFailure(ctx, connectionErrorText(ctx.catalogue, port, Row::NoPortCreation, openError));
    return GraphicsStartResult::Failed;
  }
  const platform::ConfigureResult configured =
      line->configure(platform::lineSettingsFor(platform::LineVariant::Graphics));
  if (!configured.ok()) {
    // Closed before the message box, so the port is not held open while the user reads it.
    line->close();
    reportFailure(
        ctx, connectionErrorText(ctx.catalogue, port, rowOfStep(configured.failedStep),
                                 systemErrorDetail(ctx.catalogue.language(), configured.error)));
    return GraphicsStartResult::Failed;
  }

  // Bytes that came in before the line was configured must not be judged as meter data.
  line->drainInput();
  const ProbeResult data =
      checkGdm705Data(*line, [&ctx] { return ctx.state.terminateThreads.load(); });
  if (data != ProbeResult::Found) {
    const platform::Answer answer = ctx.ui.messageBox(
        substituteNumber(ctx.catalogue.text(Row::NoDataContinueOrCancel), port + 1),
        kConnectionMessageCaption, platform::Buttons::OkCancel);
    if (answer != platform::Answer::Ok) {
      line->close();
      return GraphicsStartResult::Cancelled;
    }
  }

  // The flags come before the hand-over because that starts the reader, which runs the transfer
  // only while `graphicsMode` is set.
  ctx.state.measurementRunning = true;
  ctx.state.graphicsMode = true;
  ctx.recorder.setRecordHeaderWritten(true);
  ctx.recorder.setRecordConfigWritten(true);
  ctx.handOver(port, line);
  ctx.ui.setStatusText(0, ctx.catalogue.text(Row::PressMinMaxOrStorage));
  return GraphicsStartResult::Started;
}

}  // namespace vq
