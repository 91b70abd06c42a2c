// The worker threads of Acquisition: the readers and the monitor.

#include <cstring>

#include "acquisition/Acquisition.h"
#include "acquisition/FrameReader.h"
#include "acquisition/PollByte.h"
#include "acquisition/ScpiExchange.h"
#include "core/Evaluation.h"

namespace vq {

using platform::SerialPort;
using std::chrono::milliseconds;

namespace {

// Failed writes of the poll byte after which a reader hands in a bad frame.
constexpr int kReaderWriteFailures = 4;
constexpr int kMonitorWatchdog = 3;
constexpr int kCycleWatchdog = 4;

}  // namespace

// --- the reader of a port ---

void Acquisition::readerMain(int p) {
  PortRecord& port = tables_.ports[p];
  PortWorker& worker = workers_[p];
  FrameReader reader;
  for (;;) {
    worker.startEvent.wait();
    if (state_.terminateThreads.load()) break;
    readerActive_[p].store(true);
    readerStarting_[p].store(false);
    if (state_.graphicsMode.load()) {
      if (graphics_ != nullptr) {
        graphics_->run(p);  // acknowledges the stop itself
        readerActive_[p].store(false);
        notifyAck();
      } else {
        waitForStop(p);
      }
      if (state_.terminateThreads.load()) break;
      continue;
    }
    std::shared_ptr<SerialPort> connection = this->connection(p);
    const int type = runType_[p].load();
    if (!connection || type == meter::None) {
      waitForStop(p);
      if (state_.terminateThreads.load()) break;
      continue;
    }
    const bool polled = isPolled(type);
    const bool scpi = isScpi(type);
    if (scpi) {
      const scpi::Settings& settings = scpiSettings_[p];
      reader.setScpi({&scpi::functionRow(settings.function),
                      scpi::rangeExponent(settings, countRangeOf(type)),
                      timing_.scpiAnswerLimit()});
    }
    // What a SCPI port's failed readings have shown in this run: each fault once.
    std::string scpiShown;
    // Nothing of the last run's stream may begin this run's first frame.
    reader.forgetHead();
    uint64_t series = series_.load();

    bool ended = false;
    for (;;) {
      if (state_.terminateThreads.load()) {
        ended = true;
        break;
      }
      worker.pollEvent.wait();
      if (state_.terminateThreads.load()) {
        ended = true;
        break;
      }
      if (state_.stopRequested.load()) {
        acknowledgeStop(p);
        break;
      }
      // A request that raced with this reader's own hand-in: its frame still waits for the
      // evaluation, and the next cycle asks again.
      if (port.frameReady.load(std::memory_order_acquire)) {
        port.pollPending.store(false);
        continue;
      }
      if (auto current = reopenIfLost(p, type); current && current != connection) {
        connection = std::move(current);
        reader.forgetHead();
      }
      if (const uint64_t now = series_.load(); now != series) {
        series = now;
        reader.forgetHead();
      }
      const uint64_t cycle = cycles_.load();
      if (polled && !pollFromReader(p, *connection)) {
        port.pollPending.store(false);
        continue;
      }

      ReadEnd end = ReadEnd::Frame;
      int failures = 0;
      bool good = false;
      for (;;) {
        good = reader.read(type, *connection, state_.stopRequested);
        if (state_.terminateThreads.load()) {
          end = ReadEnd::Terminate;
          break;
        }
        // A read cut short by Stop is never handed in: its frame is incomplete.
        if (state_.stopRequested.load()) {
          end = ReadEnd::Stop;
          break;
        }
        port.writeOk.store(true);
        if (good) break;
        if (scpi) reportScpiFailure(p, *connection, reader.frame(), scpiShown);
        // Ask again, also a GDM 705: a meter that answers garbage gets another chance. What the
        // bad answer left on the line must not begin the next one.
        if (polled) connection->discardInput();
        if (!writePollOnce(connection.get(), poll_[p])) {
          port.writeOk.store(false);
          if (++failures >= kReaderWriteFailures) break;
        }
      }
      if (end == ReadEnd::Terminate) {
        ended = true;
        break;
      }
      if (end == ReadEnd::Stop) {
        acknowledgeStop(p);
        break;
      }

      bool completes = false;
      {
        std::lock_guard lock(cycleMutex_);
        // A cycle that completed without this port since its poll had no use for the answer;
        // handed in now it would stand for the next cycle, a poll old.
        const bool late = cycles_.load() != cycle;
        // A meter that answers again is waited for again.
        if (good && !late) excused_[p].store(false);
        // A frame not yet evaluated stays: the evaluation may be copying it right now.
        if (!late && !port.frameReady.load(std::memory_order_acquire)) {
          port.frame = reader.frame();
          port.answered.store(true);
          port.frameReady.store(true, std::memory_order_release);
          completes = cycleCompleteLocked();
        }
        port.pollPending.store(false);
      }
      if (completes) completeCycle(p);
    }
    if (ended) break;
  }
  endReader(p);
}

bool Acquisition::pollFromReader(int p, SerialPort& connection) {
  // What waits now answers an earlier poll or is noise: this poll's answer must not queue
  // behind it.
  connection.discardInput();
  if (writePoll(tables_.ports[p], &connection, poll_[p])) return true;
  if (!stopOrEnd()) events_.notify(event::PollWriteFailed{p, outputErrorText(p + 1)});
  return false;
}

void Acquisition::reportScpiFailure(int p, SerialPort& connection, const Frame& answer,
                                    std::string& shown) {
  if (stopOrEnd() || connection.lostError() != 0) return;
  const Language language = language_.load();
  // The frame holds the answer from its third byte on, up to a NUL.
  const auto* text = reinterpret_cast<const char*>(answer.data() + 2);
  const std::string_view line(text, strnlen(text, answer.size() - 2));
  const std::vector<std::string> entries = readErrorQueue(connection, timing_.scpiAnswerLimit());
  // Garbage differs each time: what is said once is that the answers are no numbers, and
  // which entries the queue held.
  std::string kind = line.empty() ? "" : "no number";
  for (const std::string& entry : entries) kind += "\n" + entry;
  if (kind.empty() || kind == shown) return;
  shown = kind;
  std::string message =
      std::string(Catalogue::text(language, Row::PortWord)) + std::to_string(p + 1);
  if (!line.empty())
    message += "\n" + std::string(Catalogue::text(language, Row::AnswerNoNumber)) + shownText(line);
  for (const std::string& entry : entries)
    message += "\n" + std::string(Catalogue::text(language, Row::InstrumentReports)) + entry;
  events_.notify(event::InstrumentReport{p, message});
}

bool Acquisition::requestPoll(int p) {
  if (tables_.ports[p].pollPending.exchange(true)) return false;
  workers_[p].pollEvent.set();
  return true;
}

void Acquisition::waitForStop(int p) {
  for (;;) {
    workers_[p].pollEvent.wait();
    if (state_.terminateThreads.load()) return;
    if (state_.stopRequested.load()) {
      acknowledgeStop(p);
      return;
    }
  }
}

void Acquisition::acknowledgeStop(int p) {
  PortRecord& port = tables_.ports[p];
  // Stop's own signal may still be pending; the next run must begin with a real poll.
  workers_[p].pollEvent.reset();
  readerActive_[p].store(false);
  port.readerStopped.store(true);
  notifyAck();
}

void Acquisition::endReader(int p) {
  readerActive_[p].store(false);
  tables_.ports[p].readerEnded.store(true);
  notifyAck();
}

bool Acquisition::cycleCompleteLocked() {
  for (int q = 0; q < kPortCount; ++q) {
    if (runType_[q].load() != meter::None && !excused_[q].load() &&
        !tables_.ports[q].frameReady.load(std::memory_order_acquire))
      return false;
  }
  // An excused port's reader writes its frame only under this mutex and only while its flag is
  // clear, and the evaluation reads it only after the flag: the empty frame cannot meet either.
  for (int q = 0; q < kPortCount; ++q) {
    PortRecord& port = tables_.ports[q];
    if (runType_[q].load() == meter::None || port.frameReady.load(std::memory_order_acquire))
      continue;
    port.frame.fill(0);
    port.frameReady.store(true, std::memory_order_release);
  }
  return true;
}

void Acquisition::completeCycle(int) {
  const int32_t rate = state_.updateRateMs.load();
  const bool selfPaced = rate <= kSelfPacedRateMs;
  auto cancelled = [this] { return stopOrEnd(); };
  if (selfPaced) {
    const int64_t rest = timing_.timerPeriodMs(rate) - (nowMs() - state_.lastPollTimeMs.load());
    if (rest > timing_.paceSlack.count() &&
        !pause_.pause(milliseconds(rest - timing_.paceLead.count()), cancelled))
      return;
  }
  if (stopOrEnd()) return;
  // Counted before the evaluation can run: a poll asked for after it belongs to the next cycle.
  cycles_.fetch_add(1);
  if (cycleSink_) {
    cycleSink_();
  } else {
    events_.notify(event::CycleComplete{});
  }
  state_.watchdog.store(kCycleWatchdog);
  if (!selfPaced) return;
  if (!pause_.pause(timing_.nextCycleDelay, cancelled)) return;
  fastPoll();
}

void Acquisition::fastPoll() {
  for (int q = 0; q < kPortCount; ++q) {
    PortRecord& port = tables_.ports[q];
    const int type = runType_[q].load();
    // A port the timer has asked since the evaluation keeps that one request: a second poll
    // would queue a second answer.
    if (isPolled(type) && !port.frameReady.load()) {
      requestPoll(q);
    } else if (type != meter::None && !isPolled(type) && !port.pollPending.load()) {
      // The flag before the signal: the reader clears it after its read, which may be over
      // before this thread goes on. The other way round the flag stayed set with no read under
      // way, and neither the timer nor setUpdateRate polled that GDM 705 again.
      port.pollPending.store(true);
      workers_[q].pollEvent.set();
      state_.monitorEvent.set();
    } else {
      port.pollPending.store(false);
    }
  }
  state_.monitorEvent.set();
  state_.lastPollTimeMs.store(nowMs());
}

// --- the monitor ---

void Acquisition::monitorMain() {
  int failedChecks = 0;
  for (;;) {
    if (state_.terminateThreads.load()) break;
    state_.monitorEvent.wait(milliseconds(0));  // a poll before the last check counts no more
    // That may have been shutdown's signal: terminateThreads is always set before it.
    if (state_.terminateThreads.load()) break;
    state_.monitorEvent.wait();
    if (state_.terminateThreads.load()) break;
    if (!state_.measurementRunning.load()) continue;
    const bool passed = monitorCheck();
    if (state_.terminateThreads.load()) break;
    if (passed) {
      failedChecks = 0;
      continue;
    }
    monitorRepoll(failedChecks);
  }
  state_.monitorEnded.store(true);
  notifyAck();
}

bool Acquisition::monitorCheck() {
  state_.watchdog.store(kMonitorWatchdog);
  auto cancelled = [this] {
    return state_.terminateThreads.load() || !state_.measurementRunning.load();
  };
  for (int step = 0; step < timing_.monitorSteps; ++step) {
    pause_.pause(timing_.monitorStep, cancelled);
    if (state_.terminateThreads.load()) return true;
    int seen = state_.watchdog.load();
    if (!state_.measurementRunning.load() || seen > kMonitorWatchdog) return true;
    // A reader that completes a cycle meanwhile wins over the count-down.
    state_.watchdog.compare_exchange_strong(seen, seen - 1);
  }
  return false;
}

void Acquisition::monitorRepoll(int& failedChecks) {
  auto gone = [this] { return stopOrEnd() || !state_.measurementRunning.load(); };
  auto report = [this](int q, bool wait) {
    // From here on the cycles complete without this port until it answers again.
    excused_[q].store(true);
    events_.notify(event::PortSilent{q, inputErrorText(q + 1), wait});
  };
  std::array<bool, kPortCount> silent{};
  bool anySilent = false;
  for (int q = 0; q < kPortCount && !gone(); ++q) {
    PortRecord& port = tables_.ports[q];
    const int type = runType_[q].load();
    if (type == meter::None || port.frameReady.load() || port.answered.load()) continue;
    silent[q] = anySilent = true;
    if (!isPolled(type)) {
      workers_[q].pollEvent.set();
    } else if (!requestPoll(q) && !isScpi(type)) {
      // Its reader is inside a read that waits for an answer: ask the meter once more. A SCPI
      // meter is not: a second query would queue a second answer, and its reader asks again
      // itself once the answer's time is up.
      if (!writePollByte(port, connection(q).get()) && !gone()) report(q, false);
    }
  }
  if (!anySilent) {
    failedChecks = 0;
    return;
  }
  if (++failedChecks >= 2) {
    // Every silent port is named, so that each one the cycles now go on without is reported.
    for (int q = 0; q < kPortCount && !gone(); ++q)
      if (silent[q]) report(q, true);
  }
  // The other readers may all be waiting with their frames: nobody else would complete the cycle.
  bool completes = false;
  {
    std::lock_guard lock(cycleMutex_);
    bool anyFrame = false;
    for (int q = 0; q < kPortCount; ++q)
      if (runType_[q].load() != meter::None && !excused_[q].load() &&
          tables_.ports[q].frameReady.load(std::memory_order_acquire))
        anyFrame = true;
    completes = anyFrame && !gone() && cycleCompleteLocked();
  }
  if (completes) completeCycle(-1);
}

}  // namespace vq
