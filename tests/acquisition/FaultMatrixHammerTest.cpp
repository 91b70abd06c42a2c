// Fault matrix, the commands hammered during fast sampling: Stop and Start, Restart, update-rate
// changes and the program's end, hundreds of times against four fast simulated meters at the
// fastest rate, each at a random moment of a poll cycle. Afterwards no thread and no descriptor
// may be left, no reader may have called into a connection after it was closed, and every value
// in the ring must be its own meter's (a reader that read another port's device would mix them).
//
// A watchdog ends the process when one iteration makes no progress for a long time: a deadlock
// would otherwise hang the run. VQ_HAMMER_ITERATIONS sets the iterations per row (the soak
// script runs a long variant).

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "tests/acquisition/LiveFixture.h"
#include "tests/acquisition/ProcessCounts.h"

namespace vq {
namespace {

using acqtest::LiveWindows;
using acqtest::readingOfFrame;
using acqtest::ScriptedAcquisitionDialogs;
using acqtest::ScriptedGraphDialogs;
using acqtest::simOptions;
using std::chrono::milliseconds;

// A connection that notes every call of the reading side made after it was closed: with a plain
// descriptor that call would have read a closed one, or whatever the next open got under its
// number. Writes after close are allowed (the monitor may hold a connection a moment longer;
// the port refuses them).
class WatchedPort : public platform::SerialPort {
 public:
  WatchedPort(std::shared_ptr<platform::SerialPort> real, std::atomic<int>& afterClose)
      : real_(std::move(real)), afterClose_(afterClose) {}
  platform::ConfigureResult configure(const platform::LineSettings& s) override {
    return real_->configure(s);
  }
  int setTimeouts(const platform::Timeouts& t) override { return real_->setTimeouts(t); }
  platform::IoResult read(uint8_t* buffer, std::size_t count) override {
    check();
    return real_->read(buffer, count);
  }
  platform::IoResult write(const uint8_t* data, std::size_t count) override {
    return real_->write(data, count);
  }
  void watchEventChar() override {
    check();
    real_->watchEventChar();
  }
  platform::IoResult waitForEventChar(milliseconds limit) override {
    check();
    return real_->waitForEventChar(limit);
  }
  std::size_t bytesInInputQueue() override {
    check();
    return real_->bytesInInputQueue();
  }
  int drainInput() override {
    check();
    return real_->drainInput();
  }
  int discardInput() override {
    check();
    return real_->discardInput();
  }
  int clearBreak() override { return real_->clearBreak(); }
  int setDtr(bool on) override { return real_->setDtr(on); }
  int setRts(bool on) override { return real_->setRts(on); }
  void interrupt() override { real_->interrupt(); }
  void close() override {
    real_->close();
    closed_.store(true);
  }

 private:
  void check() {
    if (closed_.load()) ++afterClose_;
  }
  std::shared_ptr<platform::SerialPort> real_;
  std::atomic<int>& afterClose_;
  std::atomic<bool> closed_{false};
};

// The live fixture's time; the meters answer at once, so Start's line check need not wait.
WorkerTiming hammerTiming() {
  WorkerTiming timing = WorkerTiming::scaledDown(acqtest::kTimeDivisor);
  timing.lineCheckPause = milliseconds(1);
  return timing;
}

// The acquisition side of the program, as the main frame builds it and as its end tears it down.
struct Program {
  Program(const platform::PortPaths& portPaths, const std::array<int, kPortCount>& types,
          std::atomic<int>& afterCloseCount, int32_t rateMs)
      : paths(portPaths), afterClose(afterCloseCount), rate(rateMs) {
    catalogue.applyLanguage(Language::English);
    windows.session = &session;
    windows.main.owner = &windows;
    windows.chartView.owner = &windows;
    queue.registerWindow(WindowId::MainFrame, &windows.main);
    queue.registerWindow(WindowId::ChartView, &windows.chartView);
    tables.chartViewExists = true;
    tables.ring.reset(rate, platform::systemClock().now());
    applyMeterTypes(tables, views, types);
    session.startThreads();
  }
  ~Program() { end(); }

  // The program's end: the timer stops, the threads are shut down (the measurement may run),
  // the recording is closed; the connections go with the Acquisition. True when every thread
  // acknowledged within the shutdown's wait.
  bool end() {
    pollTimer->stop();
    const bool acknowledged = session.shutdown();
    recorder.close();
    return acknowledged;
  }

  // The hand-over state, for a failure message.
  std::string describe() {
    std::string out = "cycles " + std::to_string(acquisition.cyclesCompleted()) + ", evaluated " +
                      std::to_string(windows.evaluations) + ", overtaken " +
                      std::to_string(windows.overtaken) + ", rate " + std::to_string(rate);
    for (int p = 0; p < kPortCount; ++p) {
      const PortRecord& port = tables.ports[p];
      out += "\n  port " + std::to_string(p + 1) + ": frameReady " +
             std::to_string(port.frameReady.load()) + " pollPending " +
             std::to_string(port.pollPending.load()) + " answered " +
             std::to_string(port.answered.load()) + " active " +
             std::to_string(acquisition.readerActive(p)) + " pollEvent " +
             std::to_string(acquisition.pollEvent(p).isSet());
    }
    return out;
  }

  // Runs the user-interface thread until `done` or the limit.
  bool runUntil(const std::function<bool()>& done, milliseconds limit) {
    return loop.runUntil(done, limit, milliseconds(1));
  }

  platform::PortPaths paths;
  std::atomic<int>& afterClose;  // uses of a connection after its close
  platform::MessageQueue queue;
  ViewRouter views{queue};
  platform::HeadlessLoop loop{queue};
  std::unique_ptr<platform::UiTimer> pollTimer = loop.makeTimer();
  Tables tables;
  AcquisitionState state;
  Catalogue catalogue;
  platform::testing::ScriptedUi ui;
  int32_t rate;
  TimeAxis timeAxis;
  ScriptedAcquisitionDialogs dialogs;
  ScriptedGraphDialogs graphDialogs;
  RecordingWriter recorder{tables, catalogue, platform::systemClock(), platform::posixFileSystem(),
                           rate};
  LiveWindows windows;
  MeasurementSession session{
      {.tables = tables,
       .catalogue = catalogue,
       .events = views,
       .clock = platform::systemClock(),
       .ui = ui,
       .pollTimer = *pollTimer,
       .openPort = [inner = devicePortOpener(paths, catalogue), &count = afterClose](
                       int port, std::string& error) -> std::shared_ptr<platform::SerialPort> {
         std::shared_ptr<platform::SerialPort> real = inner(port, error);
         if (!real) return nullptr;
         return std::make_shared<WatchedPort>(std::move(real), count);
       },
       .dialogs = dialogs,
       .graphDialogs = graphDialogs,
       .updateRateMs = rate,
       .timing = hammerTiming(),
       .recorder = &recorder,
       .state = &state,
       .timeAxis = &timeAxis,
       .releaseSenders = [this] { queue.shutdown(); }}};
  Acquisition& acquisition = session.acquisition();
};

// Ends the process when the test makes no progress for `limit`: a deadlocked test would hang the
// whole run instead of failing.
class Watchdog {
 public:
  explicit Watchdog(milliseconds limit) : limit_(limit), thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  // The test thread, at each step.
  void progress(int iteration, const char* what) {
    std::lock_guard lock(mutex_);
    iteration_ = iteration;
    what_ = what;
    ++steps_;
    cv_.notify_all();
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!done_) {
      const uint64_t steps = steps_;
      if (!cv_.wait_for(lock, limit_, [&] { return done_ || steps_ != steps; })) {
        std::fprintf(stderr, "hammer: no progress for %lld ms in iteration %d (%s): deadlock\n",
                     static_cast<long long>(limit_.count()), iteration_, what_);
        std::fflush(stderr);
        std::abort();
      }
    }
  }

  const milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  uint64_t steps_ = 0;
  int iteration_ = 0;
  const char* what_ = "start";
  std::thread thread_;
};

enum class Action { StopAndStart, Restart, RateChange, ProgramEnd, Mixed };

struct HammerCase {
  const char* name;
  Action action;
};

void PrintTo(const HammerCase& c, std::ostream* os) { *os << c.name; }

int iterations() {
  const char* text = std::getenv("VQ_HAMMER_ITERATIONS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : 200;
}

class FaultMatrixHammer : public ::testing::TestWithParam<HammerCase> {
 protected:
  void SetUp() override {
    const char* options[kPortCount] = {"metrix35:value=1.111,fast=1",
                                       "metrix45:value=2.2222,fast=1", "vc506:value=3.33,fast=1",
                                       "gdm705:value=4.444,fast=1"};
    for (int p = 0; p < kPortCount; ++p) {
      sims[p] = std::make_unique<SimulatedMeter>(simOptions(options[p]));
      std::string error;
      ASSERT_TRUE(sims[p]->start(error)) << error;
      paths.setPath(p, sims[p]->path());
      types[p] = sims[p]->options().meterType;
      values[p] = readingOfFrame(sims[p]->options(), 1).value();
    }
  }

  // Every valid port value in the ring is its own meter's.
  void expectOwnValues(const Tables& tables) {
    for (int k = 0; k < tables.ring.count(); ++k) {
      const SampleRecord& r = tables.ring.entry(k);
      if (r.kind != entry::Sample) continue;
      for (int p = 0; p < kPortCount; ++p)
        if (r.portValid[p]) {
          ASSERT_FLOAT_EQ(r.portValue[p], values[p]) << "port " << p + 1;
        }
    }
  }

  std::array<std::unique_ptr<SimulatedMeter>, kPortCount> sims;
  platform::PortPaths paths;
  std::array<int, kPortCount> types{};
  std::array<float, kPortCount> values{};
  std::atomic<int> afterClose{0};
};

constexpr int32_t kRates[] = {250, 500, 250, 1000, 250, 2000};

TEST_P(FaultMatrixHammer, NoDeadlockNoThreadOrDescriptorLeftAndEveryValueItsOwnMeters) {
  const HammerCase& c = GetParam();
  const int n = iterations();
  std::mt19937 random(20240611u);
  std::uniform_int_distribution<int> dwellMs(0, 20);
  Watchdog watchdog(milliseconds(60000));
  const int threadsBefore = acqtest::steadyThreadCount();
  const int descriptorsBefore = acqtest::descriptorCount();
  int unacknowledgedStops = 0;
  int unacknowledgedEnds = 0;
  int samplesSeen = 0;

  std::optional<Program> program;
  program.emplace(paths, types, afterClose, 250);
  const int threadsRunning = acqtest::threadCount();
  EXPECT_EQ(threadsRunning, threadsBefore + kPortCount + 1);
  ASSERT_EQ(program->session.start(), StartResult::Running) << program->ui.statusText(0);

  for (int i = 0; i < n; ++i) {
    Action action = c.action;
    if (action == Action::Mixed)
      action = static_cast<Action>(std::uniform_int_distribution<int>(0, 3)(random));
    Program& pr = *program;
    switch (action) {
      case Action::StopAndStart:
        watchdog.progress(i, "Stop");
        unacknowledgedStops += pr.session.stop() ? 0 : 1;
        watchdog.progress(i, "Start");
        ASSERT_EQ(pr.session.start(), StartResult::Running)
            << i << ": " << (pr.ui.messageBoxes().empty() ? "" : pr.ui.messageBoxes().back().text);
        break;
      case Action::Restart:
        watchdog.progress(i, "Restart");
        pr.session.restart();
        break;
      case Action::RateChange:
        watchdog.progress(i, "rate change");
        pr.session.rateCommand(kRates[i % std::size(kRates)]);
        break;
      case Action::ProgramEnd:
        watchdog.progress(i, "program end");
        samplesSeen += pr.windows.evaluations;
        unacknowledgedEnds += pr.end() ? 0 : 1;
        program.reset();
        EXPECT_EQ(acqtest::threadCountSettled(threadsBefore), threadsBefore) << i;
        watchdog.progress(i, "program start");
        program.emplace(paths, types, afterClose, 250);
        ASSERT_EQ(program->session.start(), StartResult::Running) << i;
        break;
      case Action::Mixed:
        break;
    }
    watchdog.progress(i, "sampling");
    Program& now = *program;
    if (i % 20 == 19) {
      // The measurement still takes samples after all that.
      const int before = now.windows.evaluations;
      ASSERT_TRUE(
          now.runUntil([&] { return now.windows.evaluations > before; }, milliseconds(10000)))
          << "no sample after iteration " << i << ": " << now.describe();
      expectOwnValues(now.tables);
    } else {
      now.runUntil([] { return false; }, milliseconds(dwellMs(random)));
    }
  }

  watchdog.progress(n, "Stop");
  unacknowledgedStops += program->session.stop() ? 0 : 1;
  expectOwnValues(program->tables);
  samplesSeen += program->windows.evaluations;
  for (int p = 0; p < kPortCount; ++p) {
    EXPECT_FALSE(program->acquisition.readerActive(p)) << p;
    EXPECT_EQ(program->acquisition.connection(p), nullptr) << p;
  }
  EXPECT_EQ(acqtest::threadCountSettled(threadsRunning), threadsRunning);
  watchdog.progress(n, "program end");
  unacknowledgedEnds += program->end() ? 0 : 1;
  program.reset();
  EXPECT_EQ(acqtest::threadCountSettled(threadsBefore), threadsBefore);
  EXPECT_EQ(acqtest::descriptorCount(), descriptorsBefore);
  EXPECT_EQ(afterClose.load(), 0) << "reads on a closed connection";
  EXPECT_EQ(unacknowledgedStops, 0);
  EXPECT_EQ(unacknowledgedEnds, 0);
  EXPECT_GE(samplesSeen, n / 20);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrixHammer,
                         ::testing::Values(HammerCase{"StopAndStart", Action::StopAndStart},
                                           HammerCase{"Restart", Action::Restart},
                                           HammerCase{"RateChanges", Action::RateChange},
                                           HammerCase{"ProgramEnd", Action::ProgramEnd},
                                           HammerCase{"AllMixed", Action::Mixed}),
                         [](const ::testing::TestParamInfo<HammerCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vq
