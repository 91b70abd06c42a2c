/*
 * Ties acquisition, evaluation, graphics reception and the measurement commands into one object
 * with shared tables and state. A completed cycle reaches evaluate() through the executor or
 * through handleMessage(), and a new sample in the ring is then passed to the observers. The
 * commands take a mark of the ring before they run and compare it afterwards, which is how
 * observers learn of a new series marker. Optional services are replaced by the session's own
 * objects or leave a feature out.
 */
#include "acquisition/MeasurementSession.h"

#include <algorithm>
#include <utility>

namespace vq {

namespace {

// The graphics command without a detection: searching for a GDM 705 fails at once.
class NoDetection final : public DetectionLauncher {
 public:
  bool startDetection(DetectionKind) override { return false; }
};

}  // namespace

// The members are built in the order of their declaration, which matters here: state_ is chosen
// before the acquisition and the context use it, and ctx_ exists before rate_ and measurement_
// receive it.
MeasurementSession::MeasurementSession(SessionServices services)
    : s_(std::move(services)),
      state_(s_.state != nullptr ? s_.state : &ownState_),
      acquisition_(s_.tables, *state_, s_.events, s_.catalogue, s_.timing),
      evaluator_(s_.tables, s_.events, s_.clock, s_.catalogue, s_.updateRateMs),
      ctx_{s_.tables,       *state_,
           acquisition_,    s_.catalogue,
           s_.ui,           s_.events,
           s_.clock,        s_.pollTimer,
           s_.updateRateMs, s_.timeAxis != nullptr ? *s_.timeAxis : ownTimeAxis_,
           s_.dialogs,      s_.graphDialogs,
           s_.openPort},
      rate_(ctx_),
      measurement_(ctx_, rate_) {
  // measurement_ keeps a reference to ctx_, so it sees the optional services filled in here after
  // its construction.
  ctx_.recorder = s_.recorder;
  ctx_.detection = s_.detection;
  ctx_.portPaths = s_.portPaths;
  ctx_.chartHeld = s_.chartHeld;
  ctx_.playbackActive = s_.playbackActive;
  ctx_.endPlayback = s_.endPlayback;
  ctx_.xyDisplayOpen = s_.xyDisplayOpen;
  // Without a recorder no graphics receiver is built, and startGraphics() refuses for the same
  // reason.
  if (s_.recorder != nullptr) {
    evaluator_.setRecordingSink(s_.recorder);
    graphics_ = std::make_unique<GraphicsReceiver>(
        s_.tables, *state_, s_.graphicsScreen != nullptr ? *s_.graphicsScreen : ownScreen_,
        *s_.recorder, s_.events, acquisition_);
    acquisition_.setGraphicsTransfer(graphics_.get());
  }
  if (s_.releaseSenders) acquisition_.setReleaseSenders(s_.releaseSenders);
  // Posted under `this` as the key, which the destructor uses to cancel evaluations still queued.
  if (s_.executor != nullptr)
    acquisition_.setCycleSink([this] { s_.executor->post(this, [this] { evaluate(); }); });
}

MeasurementSession::~MeasurementSession() {
  // Must come before the members go: graphics_ is destroyed before acquisition_, which was given a
  // plain pointer to it.
  shutdown();
  // The workers have ended: nothing posts any more, and no evaluation may outlive the session.
  if (s_.executor != nullptr) s_.executor->cancel(this);
}

void MeasurementSession::startThreads() { acquisition_.start(); }

bool MeasurementSession::shutdown() { return acquisition_.shutdown(); }

MeasurementSession::RingMark MeasurementSession::ringMark() const {
  return {s_.tables.ring.position(), s_.tables.ring.count()};
}

// Reports a marker only if the ring changed and its newest entry is one. The measurement's state
// is reported after each command, even one that failed or changed nothing.
void MeasurementSession::afterCommand(RingMark before) {
  if (observers_.empty()) return;
  const RingMark now = ringMark();
  const SampleRing& ring = s_.tables.ring;
  // Position and count are both compared; a change in either counts as a new entry. The count test
  // keeps entry() from being asked for index -1 on an empty ring.
  if ((now.position != before.position || now.count != before.count) && ring.count() > 0) {
    const SampleRecord& newest = ring.entry(ring.count() - 1);
    if (newest.kind == entry::Marker)
      for (SampleObserver* o : observers_) o->onSeriesMarker(s_.tables, newest.markerInterval());
  }
  const bool running = state_->measurementRunning.load();
  for (SampleObserver* o : observers_) o->onMeasurementChanged(s_.tables, running, s_.updateRateMs);
}

StartResult MeasurementSession::start() {
  const RingMark before = ringMark();
  const StartResult result = measurement_.start();
  afterCommand(before);
  return result;
}

bool MeasurementSession::stop() {
  const RingMark before = ringMark();
  const bool acknowledged = measurement_.stop();
  afterCommand(before);
  return acknowledged;
}

void MeasurementSession::restart() {
  const RingMark before = ringMark();
  measurement_.restart();
  afterCommand(before);
}

void MeasurementSession::rateCommand(int32_t ms) {
  const RingMark before = ringMark();
  rate_.command(ms);
  afterCommand(before);
}

GraphicsStartResult MeasurementSession::startGraphics() {
  if (s_.recorder == nullptr) return GraphicsStartResult::Failed;
  // Stands in when no detection was given, so the context can always hold a reference.
  static NoDetection noDetection;
  const GraphicsStartContext context{
      s_.tables,
      *state_,
      s_.catalogue,
      s_.ui,
      s_.detection != nullptr ? *s_.detection : noDetection,
      *s_.recorder,
      s_.openPort,
      s_.endPlayback,
      [this](int port, std::shared_ptr<platform::SerialPort> connection) {
        // The connection must be in place before the reader starts, because
        // GraphicsReceiver::run() fetches it once at its beginning.
        acquisition_.setConnection(port, std::move(connection));
        acquisition_.startReader(port);
      }};
  return startGraphicsMode(context);
}

// The result tells whether the cycle was evaluated, not whether it added a sample. The counter
// also rises for a cycle that left the ring unchanged.
bool MeasurementSession::evaluate() {
  if (!framesReadyForEvaluation(s_.tables)) return false;
  const RingMark before = ringMark();
  evaluator_.onEvaluate();
  ++evaluations_;
  if (observers_.empty()) return true;
  const RingMark now = ringMark();
  const SampleRing& ring = s_.tables.ring;
  if ((now.position != before.position || now.count != before.count) && ring.count() > 0) {
    const SampleRecord& newest = ring.entry(ring.count() - 1);
    // A marker as the newest entry is not passed on as a sample.
    if (newest.kind == entry::Sample)
      for (SampleObserver* o : observers_) o->onSample(s_.tables, newest);
  }
  return true;
}

// True means only that the message was the session's; the results of the commands are not passed
// on.
bool MeasurementSession::handleMessage(const platform::Message& message) {
  if (std::holds_alternative<platform::msg::Evaluate>(message)) {
    evaluate();
  } else if (std::holds_alternative<platform::msg::Start>(message)) {
    start();
  } else if (std::holds_alternative<platform::msg::StartGdm705>(message)) {
    startGraphics();
  } else {
    return false;
  }
  return true;
}

void MeasurementSession::addObserver(SampleObserver& observer) {
  // An observer added twice is kept once, so it hears of a sample only once.
  if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end())
    observers_.push_back(&observer);
}

void MeasurementSession::removeObserver(SampleObserver& observer) {
  // Removing an observer that was never added does nothing.
  observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

}  // namespace vq
