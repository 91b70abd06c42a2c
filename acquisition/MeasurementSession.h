#pragma once
// One measurement engine for every front end (the main window, velquor-tool log, the soak tool,
// the benchmarks, the tests): the acquisition with its worker threads, the evaluation of each
// cycle into the ring and the recording, the GDM 705 graphics transfer, the update rate, and the
// commands Start, Stop, Restart and the graphics mode. A front end gives its services once; given
// an executor, the session runs its own work there (each completed cycle's evaluation), else the
// front end forwards the session's messages (handleMessage). It keeps its windows or console to
// itself.
//
//   MeasurementSession session({.tables = tables, .catalogue = catalogue, .events = views, ...});
//   session.startThreads();
//   session.start();
//
// Ownership: the session owns what it builds; the services' references must outlive it. The
// destructor shuts the threads down. Threads: user-interface thread only (the workers are the
// acquisition's).

#include <functional>
#include <memory>
#include <vector>

#include "acquisition/Acquisition.h"
#include "acquisition/AcquisitionDialogs.h"
#include "acquisition/AcquisitionState.h"
#include "acquisition/Connection.h"
#include "acquisition/Detection.h"
#include "acquisition/Graphics.h"
#include "acquisition/GraphicsReceiver.h"
#include "acquisition/Measurement.h"
#include "acquisition/MeasurementContext.h"
#include "acquisition/SampleObserver.h"
#include "acquisition/UpdateRate.h"
#include "acquisition/WorkerTiming.h"
#include "core/Catalogue.h"
#include "core/Evaluation.h"
#include "core/GraphDialogs.h"
#include "core/GraphicsScreen.h"
#include "core/SessionEvents.h"
#include "core/Tables.h"
#include "core/TimeAxis.h"
#include "platform/Clock.h"
#include "platform/Executor.h"
#include "platform/MessageBus.h"
#include "platform/PortPaths.h"
#include "platform/Ui.h"
#include "platform/UiTimer.h"

namespace vq {

class RecordingWriter;

struct SessionServices {
  Tables& tables;
  const Catalogue& catalogue;
  SessionEvents& events;
  platform::Clock& clock;
  platform::Ui& ui;
  platform::UiTimer& pollTimer;
  PortOpener openPort;
  AcquisitionDialogs& dialogs;
  GraphDialogs& graphDialogs;
  // The update rate as the settings keep it; the rate commands change it.
  int32_t& updateRateMs;
  WorkerTiming timing{};

  // Optional; null or empty where a front end has none.
  RecordingWriter* recorder = nullptr;       // no recording, no graphics mode
  AcquisitionState* state = nullptr;         // the session keeps its own
  TimeAxis* timeAxis = nullptr;              // the session keeps its own
  GraphicsScreen* graphicsScreen = nullptr;  // the session keeps its own
  DetectionLauncher* detection = nullptr;    // Start without graphs does nothing
  platform::PortPaths* portPaths = nullptr;  // shown in the ComMeter dialog
  bool* chartHeld = nullptr;                 // the chart's held state, cleared by Start
  std::function<bool()> playbackActive{};    // empty: never
  std::function<void()> endPlayback{};
  std::function<bool()> xyDisplayOpen{};  // empty: never
  // Ends a send the monitor may be blocked in when the threads do not end in time (the message
  // queue's shutdown).
  std::function<void()> releaseSenders{};
  // Runs the session's own work on the UI thread; null: the front end forwards msg::Evaluate.
  platform::Executor* executor = nullptr;
};

class MeasurementSession {
 public:
  explicit MeasurementSession(SessionServices services);
  ~MeasurementSession();
  MeasurementSession(const MeasurementSession&) = delete;
  MeasurementSession& operator=(const MeasurementSession&) = delete;

  // Once: the readers and the monitor start; they wait for a Start.
  void startThreads();
  // Once (the destructor does it otherwise): true when every thread ended within the wait.
  bool shutdown();

  StartResult start();
  // False when a reader did not acknowledge within the stop wait (the connections are closed all
  // the same).
  bool stop();
  void restart();
  // The rate command for period `ms`.
  void rateCommand(int32_t ms);
  GraphicsStartResult startGraphics();

  // The session's own messages (a completed cycle, Start from the detection, the graphics start):
  // handled and true, or false for a message that is not the session's.
  bool handleMessage(const platform::Message& message);
  // A completed cycle: evaluated into the ring and the recording; false when a rate change had
  // overtaken it (its frames were dropped).
  bool evaluate();

  // Hears of every sample and series marker; must outlive the session or be removed.
  void addObserver(SampleObserver& observer);
  void removeObserver(SampleObserver& observer);

  Acquisition& acquisition() { return acquisition_; }
  const Acquisition& acquisition() const { return acquisition_; }
  const Measurement& measurement() const { return measurement_; }
  const UpdateRate& rate() const { return rate_; }
  const Evaluator& evaluator() const { return evaluator_; }
  AcquisitionState& state() { return *state_; }
  const AcquisitionState& state() const { return *state_; }
  const WorkerTiming& timing() const { return acquisition_.timing(); }
  uint64_t evaluations() const { return evaluations_; }

 private:
  struct RingMark {
    int32_t position;
    int32_t count;
  };
  RingMark ringMark() const;
  // Tells the observers of a marker appended since `before`, and of the measurement's state.
  void afterCommand(RingMark before);

  SessionServices s_;
  AcquisitionState ownState_;
  TimeAxis ownTimeAxis_;
  GraphicsScreen ownScreen_{};
  AcquisitionState* state_;
  Acquisition acquisition_;
  std::unique_ptr<GraphicsReceiver> graphics_;
  Evaluator evaluator_;
  MeasurementContext ctx_;
  UpdateRate rate_;
  Measurement measurement_;
  std::vector<SampleObserver*> observers_;
  uint64_t evaluations_ = 0;
};

}  // namespace vq
