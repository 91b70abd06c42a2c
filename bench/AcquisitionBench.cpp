// The acquisition against meters on pseudo-terminals:
// - Latency from the last byte of a frame on the line to the reader's msg::Evaluate, per meter
//   type, at a rate that is not self-paced (the fast rates hold the evaluation back on purpose).
//   Target: 99th percentile at most 2 ms; reported as the counters p50_us, p99_us, max_us.
// - CPU time of the whole acquisition (readers, monitor, poll timer, evaluation, the headless
//   user-interface loop) while four simulated meters are polled at the fastest rate; the meters
//   run in a child process so that their own work is not counted. Target: at most 1 % of one
//   core; reported as the counter cpu_percent.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/Acquisition.h"
#include "acquisition/DevicePortOpener.h"
#include "acquisition/MeasurementSession.h"
#include "acquisition/MeterAssignment.h"
#include "acquisition/testing/ScriptedDialogs.h"
#include "bench/MeterProcess.h"
#include "core/Evaluation.h"
#include "platform/HeadlessLoop.h"
#include "platform/LineVariants.h"
#include "platform/MessageQueue.h"
#include "platform/PortPaths.h"
#include "platform/testing/ScriptedUi.h"
#include "sim/Pty.h"
#include "sim/SimOptions.h"
#include "sim/SimulatedMeter.h"

namespace {

using namespace vq;
using vq::bench::cpuSeconds;
using vq::bench::EvaluatingFrame;
using vq::bench::MeterProcess;
using Clock = std::chrono::steady_clock;

// Notes the moment of every msg::Evaluate; delivers nothing.
class StampingBus : public platform::MessageBus {
 public:
  bool post(platform::WindowId, platform::Message m) override {
    if (!std::holds_alternative<platform::msg::Evaluate>(m)) return true;
    const auto now = Clock::now();
    {
      std::lock_guard lock(mutex_);
      stamps_.push_back(now);
    }
    cv_.notify_all();
    return true;
  }
  intptr_t send(platform::WindowId, platform::Message) override { return 0; }

  // The stamp of the n-th msg::Evaluate (from 0), waiting for it up to a second.
  bool stamp(std::size_t n, Clock::time_point& at) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::seconds(1), [&] { return stamps_.size() > n; }))
      return false;
    at = stamps_[n];
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Clock::time_point> stamps_;
};

std::string frameFor(int type) {
  switch (type) {
    case meter::Vc506:
      return "DC  1.234  V\r";
    case meter::Gdm705:
      return std::string("\x02") + "AA0012340V  DC  0001    " + "\x03";
    default:
      return "DC -1.234  V \r";
  }
}

void BM_FrameToEvaluateLatency(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  Pty pty;
  std::string error;
  if (!pty.open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Tables tables;
  AcquisitionState acq;
  acq.updateRateMs = 1000;
  StampingBus bus;
  Catalogue catalogue;
  platform::PortPaths paths;
  paths.setPath(0, pty.slavePath());
  std::string openError;
  std::shared_ptr<platform::SerialPort> port = devicePortOpener(paths, catalogue)(0, openError);
  if (!port) {
    state.SkipWithError(openError.c_str());
    return;
  }
  const bool gdm = type == meter::Gdm705;
  port->configure(platform::lineSettingsFor(gdm ? platform::LineVariant::StartGdm705
                                                : platform::LineVariant::StartMetrixVc506));
  port->setTimeouts(type == meter::Vc506 ? platform::kVc506WorkingTimeouts
                    : gdm                ? platform::kGdm705Timeouts
                                         : platform::kMetrixWorkingTimeouts);
  if (type == meter::Vc506 || gdm) port->watchEventChar();

  Acquisition acquisition(tables, acq, bus, catalogue);
  tables.ports[0].meterType = static_cast<int8_t>(type);
  acquisition.setConnection(0, port);
  acquisition.beginRun();
  acquisition.start();
  acquisition.startEvent(0).set();

  const std::string frame = frameFor(type);
  std::vector<double> latencies;
  std::size_t cycle = 0;
  for (auto _ : state) {
    tables.ports[0].frameReady.store(false);  // as the evaluation leaves it
    acquisition.pollEvent(0).set();
    // Let the reader get into its read before the frame comes.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    if (::write(pty.master(), frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
      state.SkipWithError("write to the pseudo-terminal failed");
      break;
    }
    const auto sent = Clock::now();
    Clock::time_point evaluated;
    if (!bus.stamp(cycle++, evaluated)) {
      state.SkipWithError("no evaluation message");
      break;
    }
    const double us = std::chrono::duration<double, std::micro>(evaluated - sent).count();
    latencies.push_back(us);
    state.SetIterationTime(us / 1e6);
  }
  acquisition.shutdown();
  acquisition.closeConnections();
  if (latencies.empty()) return;
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) {
    return latencies[std::min(latencies.size() - 1,
                              static_cast<std::size_t>(q * static_cast<double>(latencies.size())))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = latencies.back();
}
BENCHMARK(BM_FrameToEvaluateLatency)
    ->ArgName("meterType")
    ->Arg(meter::Metrix35)
    ->Arg(meter::Vc506)
    ->Arg(meter::Gdm705)
    ->Iterations(500)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_FourMetersAtTheFastestRateCpu(benchmark::State& state) {
  MeterProcess meters(
      {"metrix35:value=1.234", "metrix45:value=-2.5", "vc506:value=0.42", "gdm705:value=3.3"});
  if (meters.paths().size() != 4) {
    state.SkipWithError("the simulated meters did not start");
    return;
  }
  platform::MessageQueue queue;
  platform::HeadlessLoop loop(queue);
  std::unique_ptr<platform::UiTimer> pollTimer = loop.makeTimer();
  Tables tables;
  Catalogue catalogue;
  platform::testing::ScriptedUi ui;
  fakes::ScriptedAcquisitionDialogs dialogs;
  fakes::ScriptedGraphDialogs graphDialogs;
  int32_t rate = 250;
  platform::PortPaths paths;
  for (int p = 0; p < kPortCount; ++p) paths.setPath(p, meters.paths()[p]);
  tables.chartViewExists = true;
  tables.ring.reset(rate, platform::systemClock().now());
  MeasurementSession session({.tables = tables,
                              .catalogue = catalogue,
                              .bus = queue,
                              .clock = platform::systemClock(),
                              .ui = ui,
                              .pollTimer = *pollTimer,
                              .openPort = devicePortOpener(paths, catalogue),
                              .dialogs = dialogs,
                              .graphDialogs = graphDialogs,
                              .updateRateMs = rate,
                              .releaseSenders = [&queue] { queue.shutdown(); }});
  EvaluatingFrame frame(session);
  queue.registerWindow(platform::WindowId::MainFrame, &frame);
  applyMeterTypes(tables, queue, {meter::Metrix35, meter::Metrix45, meter::Vc506, meter::Gdm705});

  session.startThreads();
  if (session.start() != StartResult::Running) {
    state.SkipWithError("the measurement did not start");
    return;
  }
  loop.runUntil([&] { return frame.evaluations >= 4; }, std::chrono::seconds(10));

  const auto seconds = std::chrono::seconds(state.range(0));
  double cpu = 0, wall = 0;
  long cycles = 0;
  for (auto _ : state) {
    const long before = frame.evaluations;
    const double cpu0 = cpuSeconds();
    const auto wall0 = Clock::now();
    loop.runUntil([] { return false; }, seconds);
    cpu += cpuSeconds() - cpu0;
    wall += std::chrono::duration<double>(Clock::now() - wall0).count();
    cycles += frame.evaluations - before;
  }
  session.stop();
  session.shutdown();
  queue.shutdown();
  state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
  state.counters["cycles_per_s"] = wall > 0 ? static_cast<double>(cycles) / wall : 0;
}
BENCHMARK(BM_FourMetersAtTheFastestRateCpu)
    ->ArgName("seconds")
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
