// The acquisition against meters on pseudo-terminals:
// - Latency from the last byte of a frame on the line to the reader's msg::Evaluate, per meter
//   type, at a rate that is not self-paced (the fast rates hold the evaluation back on purpose).
//   Target: 99th percentile at most 2 ms; reported as the counters p50_us, p99_us, max_us.
// - CPU time of the whole acquisition (readers, monitor, poll timer, evaluation, the delivery of
//   their messages) while four simulated meters are polled at the fastest rate, beside the same
//   figures of a minimal poll()-and-read() program (bench/floor) on the same meters; the meters
//   run in a child process so that their own work is not counted. Targets: at most 1 % of one
//   core (cpu_percent), and CPU per reading at most 1.3 times the floor's (ratio). Context
//   switches per reading of both are given too. Once with meters at the line's pace, once fast.
//   A second floor (bench/floor/acq_threads_floor.c) has the acquisition's own thread structure
//   and does nothing else: threads_ratio tells what the code costs beyond its structure.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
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
#include "displays/WindowId.h"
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
using vq::bench::FastestRateSession;
using vq::bench::MeterProcess;
using Clock = std::chrono::steady_clock;

// Notes the moment of every completed cycle; shows nothing.
class StampingBus : public SessionEvents {
 public:
  void notify(const SessionEvent& e) override {
    if (!std::holds_alternative<event::CycleComplete>(e)) return;
    const auto now = Clock::now();
    {
      std::lock_guard lock(mutex_);
      stamps_.push_back(now);
    }
    cv_.notify_all();
  }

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

// What one side of the comparison cost over its measured stretch.
struct Cost {
  double cpuSeconds = 0;
  double wallSeconds = 0;
  long readings = 0;
  long switches = 0;  // voluntary and involuntary context switches
  void add(const Cost& c) {
    cpuSeconds += c.cpuSeconds;
    wallSeconds += c.wallSeconds;
    readings += c.readings;
    switches += c.switches;
  }
};

struct Usage {
  double cpuSeconds;
  long switches;
};

// Every thread of this process, those that ended included.
Usage processUsage() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
              static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
          u.ru_nvcsw + u.ru_nivcsw};
}

// One measurement session against the meters at the fastest rate for `length`, after its start
// and its first complete cycle. The benchmark's thread runs the session's user-interface loop, and
// it wakes only for the session's own messages and its poll timer (no periodic check of its own),
// so everything the process does meanwhile is the acquisition: the readers, the monitor, the
// evaluation and the delivery of their messages.
std::optional<Cost> acquisitionRound(const std::vector<std::string>& meterPaths,
                                     std::chrono::milliseconds length) {
  FastestRateSession run(meterPaths);
  auto& [queue, views, loop, pollTimer, tables, catalogue, ui, dialogs, graphDialogs, rate, paths,
         session, frame] = run;

  session.startThreads();
  std::optional<Cost> cost;
  if (session.start() == StartResult::Running &&
      loop.runUntil([&] { return frame.evaluations >= 1; }, std::chrono::seconds(10))) {
    const long before = frame.evaluations;
    const Usage usage0 = processUsage();
    const auto wall0 = Clock::now();
    loop.runUntil([] { return false; }, length, length);
    const Usage usage1 = processUsage();
    cost = Cost{usage1.cpuSeconds - usage0.cpuSeconds,
                std::chrono::duration<double>(Clock::now() - wall0).count(),
                kPortCount * (frame.evaluations - before), usage1.switches - usage0.switches};
  }
  session.stop();  // closes the ports for the floor's round
  session.shutdown();
  queue.shutdown();
  return cost;
}

// A floor program (bench/floor) against the same meters for `length`, after two warm-up cycles;
// its own getrusage figures.
std::optional<Cost> floorRound(const char* program, const std::vector<std::string>& meterPaths,
                               std::chrono::milliseconds length) {
  std::vector<std::string> args = {
      program, "2", std::to_string(static_cast<double>(length.count()) / 1000.0), "250"};
  const char kinds[kPortCount] = {'p', 'p', 'p', 's'};  // the GDM 705 streams
  for (int p = 0; p < kPortCount; ++p)
    args.push_back(std::string(1, kinds[p]) + ":" + meterPaths[p]);
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  std::vector<char*> argv;  // made before the fork: the child may not allocate before exec
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  long readings = 0, cpuUs = 0, voluntary = 0, involuntary = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "%ld %ld %ld %ld", &readings, &cpuUs, &voluntary, &involuntary) !=
          4)
    return std::nullopt;
  // Its stretch is its measured seconds; its start-up is not counted, as the session's is not.
  return Cost{static_cast<double>(cpuUs) / 1e6, static_cast<double>(length.count()) / 1000.0,
              readings, voluntary + involuntary};
}

// The acquisition and the floor take turns on the same four meters, so that both see the same
// load of the machine; each turn lasts a tenth of the benchmark's seconds.
void BM_FourMetersAtTheFastestRateCpu(benchmark::State& state) {
  const bool fast = state.range(1) != 0;
  const std::string pace = fast ? ",fast=1" : "";
  MeterProcess meters({"metrix35:value=1.234" + pace, "metrix45:value=-2.5" + pace,
                       "vc506:value=0.42" + pace, "gdm705:value=3.3" + pace});
  if (meters.paths().size() != 4) {
    state.SkipWithError("the simulated meters did not start");
    return;
  }
  const auto turn = std::chrono::milliseconds(state.range(0) * 100);
  Cost ours, floor, threadsFloor;
  for (auto _ : state) {
    for (int round = 0; round < 10; ++round) {
      const std::optional<Cost> a = acquisitionRound(meters.paths(), turn);
      const std::optional<Cost> f = floorRound(VQ_ACQ_FLOOR_PATH, meters.paths(), turn);
      const std::optional<Cost> t = floorRound(VQ_ACQ_THREADS_FLOOR_PATH, meters.paths(), turn);
      if (!a || !f || !t) {
        state.SkipWithError(!a ? "the measurement did not start" : "a floor program failed");
        return;
      }
      ours.add(*a);
      floor.add(*f);
      threadsFloor.add(*t);
    }
  }
  const auto perReading = [](const Cost& c, double value) {
    return c.readings > 0 ? value / static_cast<double>(c.readings) : 0.0;
  };
  const double usOurs = perReading(ours, ours.cpuSeconds * 1e6);
  const double usFloor = perReading(floor, floor.cpuSeconds * 1e6);
  state.counters["cpu_percent"] =
      ours.wallSeconds > 0 ? 100.0 * ours.cpuSeconds / ours.wallSeconds : 0;
  state.counters["readings_per_s"] =
      ours.wallSeconds > 0 ? static_cast<double>(ours.readings) / ours.wallSeconds : 0;
  state.counters["us_per_reading"] = usOurs;
  state.counters["floor_us_per_reading"] = usFloor;
  state.counters["ratio"] = usFloor > 0 ? usOurs / usFloor : 0;
  const double usThreads = perReading(threadsFloor, threadsFloor.cpuSeconds * 1e6);
  state.counters["threads_floor_us_per_reading"] = usThreads;
  state.counters["threads_ratio"] = usThreads > 0 ? usOurs / usThreads : 0;
  state.counters["threads_floor_switches_per_reading"] =
      perReading(threadsFloor, static_cast<double>(threadsFloor.switches));
  state.counters["switches_per_reading"] = perReading(ours, static_cast<double>(ours.switches));
  state.counters["floor_switches_per_reading"] =
      perReading(floor, static_cast<double>(floor.switches));
}
BENCHMARK(BM_FourMetersAtTheFastestRateCpu)
    ->ArgNames({"seconds", "fast"})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
