/*
 * Searches the ports for meters on a background thread and records what it finds. For each port
 * the thread opens the device, probes it, closes it again and then has the table changes made
 * through the user-interface hook. A search that finds something ends with an event, and an empty
 * one asks whether to repeat. The port being probed is shared under a mutex, so that a cancel from
 * another thread can interrupt its read.
 */
#include "acquisition/Detect.h"

#include <system_error>
#include <utility>

#include "acquisition/DetectProbes.h"
#include "acquisition/MeterAssignment.h"
#include "acquisition/MeterTypeDialogModel.h"
#include "core/Evaluation.h"
#include "core/GraphDefinition.h"
#include "platform/LineVariants.h"

namespace vq {

namespace {

std::string deviceName(int port) { return "COM" + std::to_string(port + 1); }

// The graph of a found meter: source 1 the port, no corrections, the lowest colour that no
// active graph uses, and the meter type's full-scale count. False when no slot is free.
bool createDetectedGraph(Tables& tables, int port) {
  // With colours 0 and 2 on active graphs this picks 1. If all are taken, colour 0 is used again.
  int32_t colour = 0;
  for (int32_t c = 0; c < kNoColour; ++c) {
    bool used = false;
    for (const GraphRecord& g : tables.graphs) used = used || (!g.slotFree && g.colour == c);
    if (!used) {
      colour = c;
      break;
    }
  }
  for (GraphRecord& g : tables.graphs) {
    if (!g.slotFree) continue;
    g.slotFree = false;
    g.source[0] = port;
    g.source[1] = kNoSource;
    g.source[2] = kNoSource;
    g.colour = colour;
    g.operation[0] = g.operation[1] = op::None;
    for (int i = 0; i < 3; ++i) {
      g.correctionOp[i] = op::None;
      g.correction[i] = 0.0f;
    }
    // Reads the port's meter type, so the type must be assigned before the graph is created.
    g.displayCounts = g.sourceCounts = countRangeOf(tables.ports[port].meterType);
    adjust4000Counts(tables);
    return true;
  }
  return false;
}

}  // namespace

struct Detector::PortFinding {
  bool stopped = false;
  int8_t meterType = meter::None;
};

Detector::Detector(DetectContext context) : ctx_(std::move(context)) {}

// Joining matters because destroying a std::thread that is still joinable terminates the program.
Detector::~Detector() {
  cancel();
  join();
}

bool Detector::startDetection(DetectionKind kind) {
  // The exchange tests and sets the flag in one step, so two callers cannot both start a thread.
  if (ctx_.state.detectionRunning.exchange(true)) return false;
  // A detection that has cleared the flag may still be posting its last message.
  join();
  cancelled_ = false;
  const Language language = ctx_.catalogue.language();
  try {
    thread_ = std::thread([this, kind, language] { run(kind, language); });
  } catch (const std::system_error&) {
    // No thread exists to clear the flag, and leaving it set would block every later start.
    ctx_.state.detectionRunning = false;
    return false;
  }
  return true;
}

void Detector::cancel() {
  // Shares the mutex with adopt(): either the port is already stored and gets interrupted here, or
  // adopt() sees the cancellation and refuses it.
  std::lock_guard<std::mutex> lock(portMutex_);
  cancelled_ = true;
  if (current_) current_->interrupt();
}

void Detector::join() {
  if (thread_.joinable()) thread_.join();
}

bool Detector::stopping() const { return cancelled_.load() || ctx_.state.terminateThreads.load(); }

void Detector::postStatus(const std::string& text) { ctx_.events.notify(event::Status{text}); }

bool Detector::adopt(const std::shared_ptr<platform::SerialPort>& port) {
  std::lock_guard<std::mutex> lock(portMutex_);
  if (cancelled_) return false;
  current_ = port;
  return true;
}

void Detector::release() {
  std::shared_ptr<platform::SerialPort> port;
  {
    std::lock_guard<std::mutex> lock(portMutex_);
    // Emptying current_ under the lock, before the close, means a later cancel() finds no port to
    // interrupt.
    port = std::move(current_);
  }
  if (port) port->close();
}

void Detector::run(DetectionKind kind, Language language) {
  const bool full = kind == DetectionKind::Full;
  // Uses the language captured at launch, since the catalogue object may be read only on the
  // launching thread.
  const auto text = [language](Row row) { return std::string(Catalogue::text(language, row)); };
  for (;;) {
    ctx_.state.detectionRunning = true;
    bool found = false;
    for (int k = 0; k < kPortCount; ++k) {
      if (stopping()) break;
      const PortFinding finding = probePort(k, kind, language);
      if (finding.stopped) break;
      if (finding.meterType == meter::None) continue;
      // Starts true when no graph is wanted, so only a full detection can fail below. The lambda
      // writes this local by reference, and it is read right after the call.
      bool graphMade = !full;
      ctx_.detectUi.runOnUiThread([&] {
        assignMeterType(ctx_.tables.ports[k], finding.meterType);
        if (full) graphMade = createDetectedGraph(ctx_.tables, k);
      });
      // No graph slot was free: the search ends without a closing status or event. Types and
      // graphs already assigned stay in the tables.
      if (!graphMade) {
        ctx_.state.detectionRunning = false;
        return;
      }
      found = true;
    }
    // A stop skips the closing messages and the retry question, even if a meter was found on an
    // earlier port.
    if (stopping()) break;
    postStatus(text(Row::TestFinished));
    if (found) {
      // Cleared first, so that the Start the message runs sees the detection over.
      ctx_.state.detectionRunning = false;
      ctx_.events.notify(event::DetectionEnded{.graphicsMode = !full});
      return;
    }
    postStatus(text(Row::NoMeterFound));
    const platform::Answer answer = ctx_.ui.messageBox(
        text(Row::NoMeterFoundRetry), kDetectMessageCaption, platform::Buttons::RetryCancel);
    // The box may stay open for long, so a stop requested meanwhile overrides a Retry answer.
    if (answer != platform::Answer::Retry || stopping()) break;
  }
  ctx_.state.detectionRunning = false;
}

Detector::PortFinding Detector::probePort(int port, DetectionKind kind, Language language) {
  PortFinding finding;
  std::string error;
  std::shared_ptr<platform::SerialPort> handle = ctx_.openPort(port, error);
  // A port that cannot be opened counts as having no meter, and the search moves on to the next
  // one.
  if (!handle) return finding;
  if (!adopt(handle)) {
    // The refused port was never stored in current_, so release() would not close it.
    handle->close();
    finding.stopped = true;
    return finding;
  }
  const StopCheck stop = [this] { return stopping(); };
  const std::string trying = Catalogue::text(language, Row::Trying) + deviceName(port);

  bool asked = false;  // the user named the meter, or none
  if (kind == DetectionKind::Full) {
    postStatus(trying + " Metrix");
    handle->configure(platform::lineSettingsFor(platform::LineVariant::Detect1200));
    handle->drainInput();
    const ProbeResult answer = probeMetrixAnswer(*handle, stop);
    if (answer == ProbeResult::Found) {
      MeterTypeDialogModel model(port + 1);
      // Only OK takes the choice; any other way out leaves the preselected type.
      const bool ok = ctx_.detectUi.runMeterTypeDialog(model);
      finding.meterType =
          ok ? model.chosenMeterType() : MeterTypeDialogModel(port + 1).chosenMeterType();
      // The user's answer is final, even if it is no meter: the second probe is then skipped.
      asked = true;
    }
    // Checked again after the dialog, so a stop while it was open discards the chosen type.
    if (answer == ProbeResult::Stopped || stopping()) {
      release();
      return {true, meter::None};
    }
  }

  if (!asked && finding.meterType == meter::None) {
    postStatus(trying + " GDM705");
    handle->configure(platform::lineSettingsFor(platform::LineVariant::DetectGdm705));
    handle->drainInput();
    const ProbeResult data = checkGdm705Data(*handle, stop);
    if (data == ProbeResult::Stopped) {
      release();
      return {true, meter::None};
    }
    if (data == ProbeResult::Found) {
      // Takes the type from the first table row whose start check is the data check.
      for (const MeterRow& row : meterRows())
        if (row.startCheck == StartCheck::DataCheck) {
          finding.meterType = row.type;
          break;
        }
    }
  }
  release();
  return finding;
}

}  // namespace vq
