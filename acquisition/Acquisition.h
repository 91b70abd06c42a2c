#pragma once
// The worker side of a measurement: the four reader threads, the monitor thread, the poll timer's
// tick, the reader half of Stop and the shutdown at program end.
//
// Polls: each port's reader is the one writer of its poll byte. The poll timer, the fast-rate
// cycle and a rate change only ask for a poll (requestPoll: whoever sets the port's pollPending
// first asks, so a port is asked once per cycle); the reader, woken, discards what waits on the
// line and only then writes the poll, so a late, doubled or stray answer of an earlier poll is
// never taken for this one. A frame that comes after its cycle has completed without it is
// dropped, not handed in for the next cycle. The monitor writes a poll itself only to a reader
// that is inside its read, waiting for an answer that has not come.
//
// Hand-over (see also Tables.h): a reader writes only its own PortRecord's frame and flags. It
// reads into a buffer of its own and copies it into `frame` only while `frameReady` is clear,
// then sets `frameReady` with release; the evaluation copies the frames only after it has seen
// every assigned port's flag set (framesReadyForEvaluation), so the two never touch a frame at
// the same time. Setting the flag and checking whether the cycle is complete happen under one
// small mutex among the readers, so exactly one reader completes each cycle.
//
// Every wait of a worker can be cut short: event waits by the events that Stop and shutdown
// signal, pauses through WorkerPause, and serial calls by interrupting the connections (Stop and
// shutdown do so before anything else). A connection is closed only through SerialPort::close(),
// which waits until no call is inside the descriptor any more.
//
// Per port, a PortWorker holds the reader thread, its two events (start of a run, poll) and the
// port's serial connection, which lives there only, under a mutex: the UI thread sets and closes
// it, the reader and the monitor ask connection(). The meter types of the run are published by
// beginRun(); the workers read those, not the table, so a change of the table while no
// measurement runs never races with a worker.
//
// Ownership and lifetime: the measurement session owns one Acquisition; the references passed to
// the constructor must outlive it. start() and shutdown() run once each, on the UI
// thread; the destructor runs shutdown() if it has not run.
//
// Threads: the functions marked "UI thread" only there; connection() from any thread.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "acquisition/AcquisitionState.h"
#include "acquisition/GraphicsTransfer.h"
#include "acquisition/WorkerPause.h"
#include "acquisition/WorkerTiming.h"
#include "core/Catalogue.h"
#include "core/ScpiSettings.h"
#include "core/SessionEvents.h"
#include "core/Tables.h"
#include "platform/AutoResetEvent.h"
#include "platform/SerialPort.h"

namespace vq {

// The two fastest rates: the readers start the next cycle themselves.
inline constexpr int32_t kSelfPacedRateMs = 500;

// UI thread: true when every port with a meter type has its frame ready. The msg::Evaluate handler
// evaluates only then; a message that a rate change has overtaken (it clears the flags) is
// dropped, and the readers' frames of the new cycle are never copied half-written.
bool framesReadyForEvaluation(const Tables& tables);

// What belongs to one port's reader.
struct PortWorker {
  std::thread thread;
  platform::AutoResetEvent startEvent;               // a run begins (or the program ends)
  platform::AutoResetEvent pollEvent;                // a poll went out, or Stop
  std::shared_ptr<platform::SerialPort> connection;  // under Acquisition::connectionMutex_
  std::shared_ptr<platform::SerialPort> checking;    // opened again, under its check; likewise
};

class Acquisition {
 public:
  Acquisition(Tables& tables, AcquisitionState& state, SessionEvents& events,
              const Catalogue& catalogue, const WorkerTiming& timing = {});
  ~Acquisition();
  Acquisition(const Acquisition&) = delete;
  Acquisition& operator=(const Acquisition&) = delete;

  // Before start(). The graphics transfer runs on the reader of the graphics port; null: a
  // reader woken in graphics mode only waits for the stop.
  void setGraphicsTransfer(GraphicsTransfer* transfer) { graphics_ = transfer; }
  // Before start(). Called (on the completing worker's thread) for every completed cycle instead
  // of posting msg::Evaluate to the main frame; the session hands the evaluation to its executor.
  void setCycleSink(std::function<void()> sink) { cycleSink_ = std::move(sink); }
  // Before start(). Called by shutdown() when the monitor has not ended within the wait, before
  // the threads are joined: it must end a send the monitor may be blocked in (the main frame
  // passes MessageQueue::shutdown, which the program end runs anyway).
  void setReleaseSenders(std::function<void()> release) { releaseSenders_ = std::move(release); }
  // UI thread, while no measurement runs. Opens a port again for the run when its device has
  // gone (SerialPort::lostError) and may be back; null while it is not. The port's reader asks
  // it before a poll while its connection is lost, so a slow open or check holds no other port.
  // `opened` is called with the new connection before it is checked, so that Stop and shutdown
  // can interrupt the check.
  using Opened = std::function<void(const std::shared_ptr<platform::SerialPort>&)>;
  using Reopener = std::function<std::shared_ptr<platform::SerialPort>(int port, int meterType,
                                                                       const Opened& opened)>;
  void setReopener(Reopener reopener) { reopener_ = std::move(reopener); }

  // UI thread, once: starts the readers of ports 0..3 (into PortRecord::readerThread) and the
  // monitor.
  void start();
  // UI thread: the shutdown protocol, then joins every thread. Returns true when all threads had
  // acknowledged within the timing's shutdown wait (and the detection had ended).
  bool shutdown();
  bool started() const { return started_; }

  // UI thread: the connection of a port for the run (null to forget it).
  void setConnection(int port, std::shared_ptr<platform::SerialPort> connection);
  // Any thread.
  std::shared_ptr<platform::SerialPort> connection(int port) const;
  // UI thread: interrupts and closes every connection. close() returns only once no thread is
  // inside the descriptor.
  void closeConnections();

  // UI thread, while no measurement runs: what the SCPI ports measure and how they are asked.
  void setScpiSettings(const scpi::PortSettings& settings) { scpiSettings_ = settings; }
  const scpi::PortSettings& scpiSettings() const { return scpiSettings_; }
  // UI thread: a SCPI port's *IDN? answer at Start, as shown ("" for none).
  void setIdentity(int port, std::string identity);
  const std::string& identity(int port) const;
  const std::array<std::string, kPortCount>& identities() const { return identity_; }

  // UI thread, before the readers' start events: the meter types of the run.
  void beginRun();
  // UI thread: signals the port's startEvent for a run. From here on Stop waits for that reader's
  // acknowledgement, also while it has not yet woken up to take the start.
  void startReader(int port);

  // The poll timer's callback (UI thread).
  void timerTick();
  // UI thread: the poll of UpdateRate::setUpdateRate, after it has cleared every frameReady and
  // answered. The readers write the polls; a failed write is reported by them (msg::OutputError).
  bool pollAll();
  // UI thread: a new run of frames begins without a rate change (Restart): what a streaming
  // meter's reader keeps of a frame's head is forgotten.
  void newSeries() { series_.fetch_add(1); }

  // UI thread: the reader half of Stop. Marks the ports whose reader is not reading as stopped,
  // sets stopRequested, wakes every pause and reader and interrupts the connections (which are
  // good only for closing afterwards).
  void requestStop();
  // UI thread: waits up to the timing's stop wait until every reader has acknowledged; true when
  // all did.
  bool awaitStopped();

  // A reader has taken its run's start event and not yet acknowledged a stop.
  bool readerActive(int port) const { return readerActive_[port].load(); }
  // The monitor has reported the port silent and it has not answered since: the cycles complete
  // without it (its frame empty, so that its value is missing from the sample).
  bool excused(int port) const { return excused_[port].load(); }
  // Cycles completed (msg::Evaluate posted) since start(), for tools and tests.
  uint64_t cyclesCompleted() const { return cycles_.load(); }
  const WorkerTiming& timing() const { return timing_; }
  // The port's events, for tests and benchmarks that drive a reader by hand.
  platform::AutoResetEvent& startEvent(int port) { return workers_[port].startEvent; }
  platform::AutoResetEvent& pollEvent(int port) { return workers_[port].pollEvent; }
  bool readerThreadRuns(int port) const { return workers_[port].thread.joinable(); }

 private:
  enum class ReadEnd { Frame, Stop, Terminate };
  // Any thread: asks the port's reader for one poll and read, unless one is asked already. True
  // when this call asked.
  bool requestPoll(int port);
  // Reader thread: discards what waits and writes the poll byte (up to kPollWriteAttempts
  // times); false after an output error was posted.
  bool pollFromReader(int port, platform::SerialPort& connection);
  // Reader thread, after a SCPI port's failed reading: its error queue, and an answer that was
  // no number, each shown once in a run (`shown` keeps what was).
  void reportScpiFailure(int port, platform::SerialPort& connection, const Frame& answer,
                         std::string& shown);

  void readerMain(int port);
  void waitForStop(int port);
  void acknowledgeStop(int port);
  void endReader(int port);
  void completeCycle(int port);
  void fastPoll();
  void monitorMain();
  // True when a cycle completed (or the measurement ended) within the three steps.
  bool monitorCheck();
  void monitorRepoll(int& failedChecks);
  bool stopOrEnd() const;
  // Every connection of the run and every one under a reopen's check returns from its calls now.
  void interruptConnections();
  void notifyAck();
  int64_t nowMs() const;
  std::string inputErrorText(int portNumber) const;
  std::string outputErrorText(int portNumber) const;
  // The port's reader: a connection whose device has gone is opened again when it is back (and
  // its meter passes Start's check). Returns the connection to read.
  std::shared_ptr<platform::SerialPort> reopenIfLost(int port, int type);
  // Under cycleMutex_: true when every port with a meter has its frame ready or is excused; then
  // the excused ones get an empty frame.
  bool cycleCompleteLocked();

  Tables& tables_;
  AcquisitionState& state_;
  SessionEvents& events_;
  const Catalogue& catalogue_;
  const WorkerTiming timing_;
  GraphicsTransfer* graphics_ = nullptr;
  std::function<void()> releaseSenders_;
  std::function<void()> cycleSink_;
  Reopener reopener_;

  bool started_ = false;
  bool shutDown_ = false;
  std::thread monitorThread_;
  WorkerPause pause_;

  mutable std::mutex connectionMutex_;
  std::array<PortWorker, kPortCount> workers_;
  std::array<std::atomic<int>, kPortCount> runType_{};
  scpi::PortSettings scpiSettings_{};
  std::array<std::string, kPortCount> identity_{};
  // What each port's reader writes to ask for a reading; set by beginRun.
  std::array<std::string, kPortCount> poll_{};
  std::array<std::atomic<bool>, kPortCount> readerActive_{};
  // Set by startReader, cleared by the reader once readerActive_ is set: a start given and not
  // yet taken.
  std::array<std::atomic<bool>, kPortCount> readerStarting_{};
  std::array<std::atomic<bool>, kPortCount> excused_{};
  std::atomic<Language> language_{Language::English};

  std::mutex cycleMutex_;  // frameReady set + completeness check, among the readers
  std::mutex ackMutex_;
  std::condition_variable ackCv_;
  std::atomic<uint64_t> cycles_{0};
  // Bumped by a rate change and Restart: the readers forget a frame's head they keep.
  std::atomic<uint64_t> series_{0};
};

}  // namespace vq
