#include "acquisition/Acquisition.h"

#include "acquisition/PollByte.h"
#include "core/Evaluation.h"

namespace vq {

using platform::SerialPort;

bool framesReadyForEvaluation(const Tables& tables) {
  bool any = false;
  for (const PortRecord& port : tables.ports) {
    if (port.meterType == meter::None) continue;
    if (!port.frameReady.load(std::memory_order_acquire)) return false;
    any = true;
  }
  return any;
}

Acquisition::Acquisition(Tables& tables, AcquisitionState& state, SessionEvents& events,
                         const Catalogue& catalogue, const WorkerTiming& timing)
    : tables_(tables), state_(state), events_(events), catalogue_(catalogue), timing_(timing) {}

Acquisition::~Acquisition() { shutdown(); }

void Acquisition::start() {
  if (started_) return;
  started_ = true;
  language_.store(catalogue_.language());
  for (int p = 0; p < kPortCount; ++p) {
    tables_.ports[p].readerEnded.store(false);
    workers_[p].thread = std::thread([this, p] { readerMain(p); });
  }
  state_.monitorEnded.store(false);
  monitorThread_ = std::thread([this] { monitorMain(); });
}

bool Acquisition::shutdown() {
  if (!started_ || shutDown_) return true;
  shutDown_ = true;

  state_.terminateThreads.store(true);
  pause_.wakeAll();
  state_.monitorEvent.set();
  for (PortWorker& worker : workers_) {
    worker.pollEvent.set();
    worker.startEvent.set();
  }
  // A reader waiting for an event character that never comes returns at once.
  interruptConnections();

  auto allEnded = [this] {
    for (const PortRecord& port : tables_.ports)
      if (!port.readerEnded.load()) return false;
    return state_.monitorEnded.load() && !state_.detectionRunning.load();
  };
  const auto deadline = std::chrono::steady_clock::now() + timing_.shutdownWait;
  bool acknowledged;
  {
    std::unique_lock lock(ackMutex_);
    while (!(acknowledged = allEnded()) && std::chrono::steady_clock::now() < deadline)
      ackCv_.wait_for(lock, timing_.ackSlice);
  }
  // The monitor may be inside a send that only the user-interface thread could answer.
  if (!state_.monitorEnded.load() && releaseSenders_) releaseSenders_();

  for (PortWorker& worker : workers_)
    if (worker.thread.joinable()) worker.thread.join();
  if (monitorThread_.joinable()) monitorThread_.join();
  return acknowledged;
}

void Acquisition::setConnection(int port, std::shared_ptr<SerialPort> connection) {
  if (port < 0 || port >= kPortCount) return;
  std::lock_guard lock(connectionMutex_);
  workers_[port].connection = std::move(connection);
}

std::shared_ptr<SerialPort> Acquisition::connection(int port) const {
  if (port < 0 || port >= kPortCount) return nullptr;
  std::lock_guard lock(connectionMutex_);
  return workers_[port].connection;
}

void Acquisition::closeConnections() {
  for (int p = 0; p < kPortCount; ++p) {
    std::shared_ptr<SerialPort> run;
    {
      std::lock_guard lock(connectionMutex_);
      run.swap(workers_[p].connection);
    }
    if (run) run->close();
  }
}

void Acquisition::beginRun() {
  language_.store(catalogue_.language());
  for (int p = 0; p < kPortCount; ++p) {
    const int type = tables_.ports[p].meterType;
    runType_[p].store(type);
    excused_[p].store(false);
    poll_[p] = isScpi(type) ? scpi::readingQuery(scpiSettings_[p]) + "\n"
                            : std::string(1, static_cast<char>(kPollByte));
  }
}

void Acquisition::setIdentity(int port, std::string identity) {
  if (port >= 0 && port < kPortCount) identity_[port] = std::move(identity);
}

const std::string& Acquisition::identity(int port) const {
  static const std::string kNone;
  return port >= 0 && port < kPortCount ? identity_[port] : kNone;
}

void Acquisition::startReader(int port) {
  if (port < 0 || port >= kPortCount) return;
  readerStarting_[port].store(true);
  // Stop signals every port's poll event, and a reader that was not reading (no meter, or the
  // graphics port) has left it set: the run must begin with a real poll, not with that signal.
  workers_[port].pollEvent.reset();
  workers_[port].startEvent.set();
}

void Acquisition::timerTick() {
  // A timer that Stop could not kill must not keep writing to closed connections.
  if (!state_.measurementRunning.load()) return;
  language_.store(catalogue_.language());
  bool monitorDue = false;
  state_.lastPollTimeMs.store(nowMs());
  for (int p = 0; p < kPortCount; ++p) {
    PortRecord& port = tables_.ports[p];
    const int type = runType_[p].load();
    if (type == meter::None) continue;
    // A cycle still outstanding is the monitor's to watch too: a port that never completes a
    // frame is reported, and the cycles go on without it.
    monitorDue = true;
    if (port.pollPending.load() || port.frameReady.load()) continue;
    port.answered.store(false);
    if (isPolled(type)) {
      requestPoll(p);
    } else {
      workers_[p].pollEvent.set();
    }
  }
  if (monitorDue) state_.monitorEvent.set();
}

bool Acquisition::pollAll() {
  language_.store(catalogue_.language());
  series_.fetch_add(1);
  for (int p = 0; p < kPortCount; ++p) {
    PortRecord& port = tables_.ports[p];
    const int type = runType_[p].load();
    if (type == meter::None || port.pollPending.load()) continue;
    if (isPolled(type)) {
      requestPoll(p);
    } else {
      port.pollPending.store(false);
      workers_[p].pollEvent.set();
    }
    state_.lastPollTimeMs.store(nowMs());
  }
  state_.monitorEvent.set();
  return true;
}

std::shared_ptr<SerialPort> Acquisition::reopenIfLost(int p, int type) {
  const std::shared_ptr<SerialPort> lost = connection(p);
  if (!reopener_ || !lost || lost->lostError() == 0) return lost;
  auto opened = [this, p](const std::shared_ptr<SerialPort>& checked) {
    {
      std::lock_guard lock(connectionMutex_);
      workers_[p].checking = checked;
    }
    if (stopOrEnd()) checked->interrupt();
  };
  std::shared_ptr<SerialPort> fresh = reopener_(p, type, opened);
  {
    std::lock_guard lock(connectionMutex_);
    workers_[p].checking.reset();
  }
  if (!fresh) return lost;
  setConnection(p, fresh);
  // A poll the monitor may be writing into the old one returns now.
  lost->close();
  return fresh;
}

void Acquisition::requestStop() {
  // A running reader that has been given a start counts as reading even before it has taken it:
  // it is about to read this run's connection. Its starting flag is looked at before its active
  // flag, the reverse of the order in which it sets and clears them, so no moment in between is
  // missed.
  const bool readersRun = started_ && !shutDown_;
  for (int p = 0; p < kPortCount; ++p) {
    const bool starting = readersRun && readerStarting_[p].load();
    tables_.ports[p].readerStopped.store(!starting && !readerActive_[p].load());
  }
  state_.stopRequested.store(true);
  pause_.wakeAll();
  for (PortWorker& worker : workers_) worker.pollEvent.set();
  // Reads in progress end now instead of at their time-out or at an event character that may
  // never come; the connections are closed right after the acknowledgements.
  interruptConnections();
}

bool Acquisition::awaitStopped() {
  auto allStopped = [this] {
    for (const PortRecord& port : tables_.ports)
      if (!port.readerStopped.load()) return false;
    return true;
  };
  const auto deadline = std::chrono::steady_clock::now() + timing_.stopWait;
  std::unique_lock lock(ackMutex_);
  for (;;) {
    if (allStopped()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    ackCv_.wait_for(
        lock, std::min<std::chrono::steady_clock::duration>(timing_.ackSlice, deadline - now));
  }
}

void Acquisition::interruptConnections() {
  std::lock_guard lock(connectionMutex_);
  for (PortWorker& worker : workers_) {
    if (worker.connection) worker.connection->interrupt();
    if (worker.checking) worker.checking->interrupt();
  }
}

bool Acquisition::stopOrEnd() const {
  return state_.stopRequested.load() || state_.terminateThreads.load();
}

void Acquisition::notifyAck() {
  { std::lock_guard lock(ackMutex_); }
  ackCv_.notify_all();
}

int64_t Acquisition::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Acquisition::inputErrorText(int portNumber) const {
  return std::string(Catalogue::text(language_.load(), Row::InputErrorPort)) +
         std::to_string(portNumber);
}

std::string Acquisition::outputErrorText(int portNumber) const {
  return std::string(Catalogue::text(language_.load(), Row::OutputErrorPort)) +
         std::to_string(portNumber);
}

}  // namespace vq
