#pragma once
// The meter detection (`detect`): on a thread of its own it probes COM1..COM4 in turn, asks which
// Metrix model answered, assigns the meter types it found, creates one graph per found meter
// (full detection) and ends by posting msg::Start or msg::StartGdm705 to the main frame. When
// nothing is found it asks whether to search again.
//
// Progress goes to the chart view as msg::StatusText. The texts are
// in the language that was current when the detection was launched.
//
// Ownership and lifetime: the application owns one Detector for the whole run; the references in
// DetectContext must outlive it. The destructor cancels a running detection and joins its thread.
//
// Threads: startDetection and join on the user-interface thread; cancel from any thread. The
// detect thread writes the port and graph tables only through DetectUi::runOnUiThread, and
// `detectionRunning` is set while it runs and cleared on every way out.
//
// Ending early: the thread gives up at its next check once `terminateThreads` is set or cancel()
// was called. cancel() also interrupts the probe's blocking read, so the thread ends at once;
// with `terminateThreads` alone it ends after the read under way (at most about 1.5 s). The
// shutdown sets `terminateThreads` and then calls cancel() and join().

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "acquisition/AcquisitionState.h"
#include "acquisition/Connection.h"
#include "acquisition/DetectUi.h"
#include "acquisition/Detection.h"
#include "core/Catalogue.h"
#include "core/SessionEvents.h"
#include "core/Tables.h"
#include "platform/SerialPort.h"
#include "platform/Ui.h"

namespace vq {

inline constexpr const char* kDetectMessageCaption = "Velquor";

struct DetectContext {
  Tables& tables;
  AcquisitionState& state;
  const Catalogue& catalogue;  // read on the launching thread only
  platform::Ui& ui;            // the retry box, asked from the detect thread
  SessionEvents& events;
  DetectUi& detectUi;
  PortOpener openPort;
};

class Detector final : public DetectionLauncher {
 public:
  explicit Detector(DetectContext context);
  ~Detector() override;
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;

  // Starts the detect thread unless a detection runs. False when one runs or the thread cannot
  // be made.
  bool startDetection(DetectionKind kind) override;
  // Ends a running detection early (see above). Nothing happens when none runs.
  void cancel();
  // Waits until the detect thread has ended; returns at once when none was started.
  void join();

 private:
  struct PortFinding;

  void run(DetectionKind kind, Language language);
  PortFinding probePort(int port, DetectionKind kind, Language language);
  bool stopping() const;
  void postStatus(const std::string& text);
  bool adopt(const std::shared_ptr<platform::SerialPort>& port);
  void release();

  DetectContext ctx_;
  std::thread thread_;
  std::atomic<bool> cancelled_{false};
  std::mutex portMutex_;  // guards current_ against cancel()
  std::shared_ptr<platform::SerialPort> current_;
};

}  // namespace vq
