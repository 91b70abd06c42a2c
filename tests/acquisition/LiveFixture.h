#pragma once
// The real readers, monitor, poll timer and evaluation against simulated meters on
// pseudo-terminals. The test thread is the user-interface thread: a HeadlessLoop drains the
// message queue and drives the poll timer while a test waits for what it expects. Waits are
// generous and only ever wait for something to happen; nothing here measures speed.
//
// Time runs kTimeDivisor times faster than on the bench: the poll period, the monitor's steps, the
// pacing and the meters' pauses are all divided by it, so every case keeps its proportions. The
// read time-outs and the meters' line speed stay real: a pause that splits a frame stays longer
// than the byte gap it must exceed.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/DevicePortOpener.h"
#include "acquisition/MeasurementSession.h"
#include "acquisition/MeterAssignment.h"
#include "core/Evaluation.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/HeadlessLoop.h"
#include "platform/MessageQueue.h"
#include "sim/FrameSource.h"
#include "sim/SimulatedMeter.h"
#include "tests/acquisition/MeasurementFixture.h"

namespace vq::acqtest {

class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/vqacq-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    for (const std::string& f : files_) unlink(f.c_str());
    if (!path_.empty()) rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) {
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the program decodes from a simulated meter's n-th frame.
inline Reading readingOfFrame(const SimOptions& options, uint64_t n) {
  std::string body = FrameSource(options).frameAt(n);
  if (options.meterType == meter::Gdm705 && body.size() == 26) body = body.substr(1, 24);
  Frame frame{};
  for (std::size_t i = 0; i < body.size() && i < frame.size(); ++i)
    frame[i] = static_cast<uint8_t>(body[i]);
  return decode(options.meterType, frame, countRangeOf(options.meterType));
}

inline SimOptions simOptions(const std::string& text) {
  SimOptions o;
  std::string error;
  EXPECT_TRUE(parseSimOptions(text, o, error)) << text << ": " << error;
  return o;
}

// Receives the main frame's and the chart view's messages on the test thread.
class LiveWindows {
 public:
  struct MainFrame : platform::MessageHandler {
    LiveWindows* owner = nullptr;
    intptr_t handleMessage(const platform::Message& m) override {
      if (!std::holds_alternative<platform::msg::Evaluate>(m)) return 0;
      if (owner->session->evaluate())
        ++owner->evaluations;
      else
        ++owner->overtaken;
      return 0;
    }
  };
  struct Chart : platform::MessageHandler {
    LiveWindows* owner = nullptr;
    intptr_t handleMessage(const platform::Message& m) override {
      owner->chart.push_back(m);
      return 1;
    }
  };

  MeasurementSession* session = nullptr;
  MainFrame main;
  Chart chartView;
  std::vector<platform::Message> chart;
  int evaluations = 0;
  int overtaken = 0;

  template <class T>
  int count() const {
    int n = 0;
    for (const auto& m : chart) n += std::holds_alternative<T>(m);
    return n;
  }
  template <class T>
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& m : chart)
      if (const T* t = std::get_if<T>(&m)) out.push_back(t->text);
    return out;
  }
};

inline constexpr int32_t kTimeDivisor = 5;

// A meter's pauses, as the fixture's time runs.
inline SimOptions scaledSimOptions(SimOptions o) {
  auto scale = [](int ms) { return ms > 0 ? std::max(1, ms / kTimeDivisor) : ms; };
  o.splitMs = scale(o.splitMs);
  o.silentMs = scale(o.silentMs);
  o.reappearMs = scale(o.reappearMs);
  o.delayMs = scale(o.delayMs);
  o.lateMs = scale(o.lateMs);
  // A fast GDM 705 streams as fast as it sensibly can already.
  if (o.intervalMs || !o.fast) o.intervalMs = scale(o.gdmIntervalMs());
  return o;
}

// Test time in the fixture's scale: `ms` on the bench.
inline int scaledMs(int ms) { return std::max(1, ms / kTimeDivisor); }

struct LiveFixture : ::testing::Test {
  explicit LiveFixture(WorkerTiming workerTiming = WorkerTiming::scaledDown(kTimeDivisor))
      : timing(workerTiming) {
    catalogue.applyLanguage(Language::English);
    windows.session = &session;
    windows.main.owner = &windows;
    windows.chartView.owner = &windows;
    queue.registerWindow(WindowId::MainFrame, &windows.main);
    queue.registerWindow(WindowId::ChartView, &windows.chartView);
    tables.chartViewExists = true;
    tables.ring.reset(rate, platform::systemClock().now());
    session.startThreads();
  }
  ~LiveFixture() override {
    if (state.measurementRunning) session.stop();
    acquisition.shutdown();
    acquisition.closeConnections();
  }

  // A simulated meter on `port`; the meter assignment gives it a graph of its own. With a `link`,
  // the port's path is that link, which stays when the meter is unplugged and plugged in again.
  SimulatedMeter& addMeter(int port, const std::string& options, const std::string& link = {}) {
    const SimOptions scaled = scaledSimOptions(simOptions(options));
    sims[port] = link.empty() ? std::make_unique<SimulatedMeter>(scaled)
                              : std::make_unique<SimulatedMeter>(scaled, link);
    std::string error;
    EXPECT_TRUE(sims[port]->start(error)) << error;
    paths.setPath(port, link.empty() ? sims[port]->path() : link);
    std::array<int, kPortCount> types{};
    for (int p = 0; p < kPortCount; ++p)
      types[p] = sims[p] ? sims[p]->options().meterType : meter::None;
    applyMeterTypes(tables, views, types);
    return *sims[port];
  }

  bool runUntil(const std::function<bool()>& done, int seconds = 20) {
    return loop.runUntil(done, std::chrono::seconds(seconds));
  }
  // Runs the loop for what would be `ms` on the bench.
  void runFor(int ms) {
    loop.runUntil([] { return false; }, std::chrono::milliseconds(scaledMs(ms)));
  }

  // The samples in the ring after the last series marker of `intervalMs` (all when 0).
  std::vector<SampleRecord> samples() const {
    std::vector<SampleRecord> out;
    for (int k = 0; k < tables.ring.count(); ++k) {
      const SampleRecord& r = tables.ring.entry(k);
      if (r.kind == entry::Sample) out.push_back(r);
    }
    return out;
  }
  int sampleCount() const { return static_cast<int>(samples().size()); }

  WorkerTiming timing;
  platform::MessageQueue queue;
  ViewRouter views{queue};
  platform::HeadlessLoop loop{queue};
  std::unique_ptr<platform::UiTimer> pollTimer = loop.makeTimer();
  Tables tables;
  AcquisitionState state;
  Catalogue catalogue;
  platform::testing::ScriptedUi ui;
  TempDir dir;
  int32_t rate = 1000;
  TimeAxis timeAxis;
  ScriptedAcquisitionDialogs dialogs;
  ScriptedGraphDialogs graphDialogs;
  platform::PortPaths paths;
  std::array<std::unique_ptr<SimulatedMeter>, kPortCount> sims;
  RecordingWriter recorder{tables, catalogue, platform::systemClock(), platform::posixFileSystem(),
                           rate};
  LiveWindows windows;
  MeasurementSession session{{.tables = tables,
                              .catalogue = catalogue,
                              .events = views,
                              .clock = platform::systemClock(),
                              .ui = ui,
                              .pollTimer = *pollTimer,
                              .openPort = devicePortOpener(paths, catalogue),
                              .dialogs = dialogs,
                              .graphDialogs = graphDialogs,
                              .updateRateMs = rate,
                              .timing = timing,
                              .recorder = &recorder,
                              .state = &state,
                              .timeAxis = &timeAxis,
                              .releaseSenders = [this] { queue.shutdown(); }}};
  Acquisition& acquisition = session.acquisition();
};

}  // namespace vq::acqtest
