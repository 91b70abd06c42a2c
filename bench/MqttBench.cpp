// The MQTT publisher on a running measurement: four simulated meters at the fastest rate, the
// session's samples published to a local mosquitto (started here) at QoS 1.
// - Latency from a sample's evaluation to the arrival of its port 1 message at a subscriber in
//   another process (steady_clock is the system's monotonic clock in both). Target: 99th
//   percentile at most 5 ms; counters p50_ms, p99_ms, max_ms.
// - The publisher's CPU: the CPU time of its own threads (the client's sender and libmosquitto's
//   network thread, read from their thread clocks) and of its calls on the user-interface thread,
//   per wall time. Target: at most 0.1 % of one core; counter publisher_cpu_percent. For a
//   second reading, the process's CPU share with and without the publisher (meters and
//   subscriber run in child processes, the broker in its own): cpu_percent_with and
//   cpu_percent_without, whose difference moves with the machine's load.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/DevicePortOpener.h"
#include "acquisition/MeasurementSession.h"
#include "acquisition/MeterAssignment.h"
#include "acquisition/testing/ScriptedDialogs.h"
#include "bench/MeterProcess.h"
#include "mqtt/MqttClient.h"
#include "mqtt/MqttPublisher.h"
#include "platform/HeadlessLoop.h"
#include "platform/MessageQueue.h"
#include "platform/PortPaths.h"
#include "platform/testing/ScriptedUi.h"
#include "tests/mqtt/MqttBroker.h"

namespace {

using namespace vq;
using vq::bench::cpuSeconds;
using vq::bench::FastestRateSession;
using vq::bench::MeterProcess;
using Clock = std::chrono::steady_clock;

// A subscriber in a child process: one line per port 1 message with its arrival time (steady
// clock, nanoseconds), ended by the station's "offline".
class SubscriberProcess {
 public:
  explicit SubscriberProcess(int port) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      FILE* out = fdopen(fds[1], "w");
      bool done = false;
      testing::Subscriber sub(port, "bench/b/#");
      sub.onMessage = [&](const testing::Received& r) {
        if (r.topic == "bench/b/port/1") {
          std::fprintf(out, "%lld\n", static_cast<long long>(r.at.time_since_epoch().count()));
        } else if (r.topic == "bench/b/status" && r.payload == "offline") {
          done = true;
        }
      };
      if (!sub.waitSubscribed()) _exit(2);
      std::fprintf(out, "ready\n");
      std::fflush(out);
      sub.waitUntil([&](const auto&) { return done; }, 600);
      std::fflush(out);
      _exit(0);
    }
    ::close(fds[1]);
    in_ = fdopen(fds[0], "r");
    char line[64];
    ready_ = in_ != nullptr && std::fgets(line, sizeof line, in_) != nullptr &&
             std::string(line) == "ready\n";
  }
  ~SubscriberProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (in_ != nullptr) std::fclose(in_);
  }
  bool ready() const { return ready_; }
  // The arrival times, once the child saw "offline" and ended.
  std::vector<Clock::time_point> arrivals() {
    std::vector<Clock::time_point> out;
    char line[64];
    while (in_ != nullptr && std::fgets(line, sizeof line, in_) != nullptr)
      out.emplace_back(Clock::duration(std::atoll(line)));
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return out;
  }

 private:
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  bool ready_ = false;
};

double threadCpuSeconds(clockid_t clock) {
  timespec t{};
  if (clock_gettime(clock, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The thread ids of this process.
std::set<pid_t> threadIds() {
  std::set<pid_t> ids;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') ids.insert(static_cast<pid_t>(std::atoi(e->d_name)));
    closedir(d);
  }
  return ids;
}

// Linux's CPU clock of another thread of this process (CPUCLOCK_SCHED, per thread).
clockid_t threadClock(pid_t tid) { return static_cast<clockid_t>((~tid << 3) | 6); }

// Notes when each sample was evaluated (the session calls its observers right after), then
// passes the call to the publisher with the time it takes on this thread.
class StampingPublisher final : public SampleObserver {
 public:
  explicit StampingPublisher(SampleObserver& publisher) : publisher_(publisher) {}
  void onSample(const Tables& t, const SampleRecord& s) override {
    stamps.push_back(Clock::now());
    const double cpu0 = threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    publisher_.onSample(t, s);
    uiCpu += threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
  }
  void onSeriesMarker(const Tables& t, int32_t ms) override { publisher_.onSeriesMarker(t, ms); }
  void onMeasurementChanged(const Tables& t, bool running, int32_t ms) override {
    publisher_.onMeasurementChanged(t, running, ms);
  }
  std::vector<Clock::time_point> stamps;
  double uiCpu = 0;

 private:
  SampleObserver& publisher_;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void BM_MqttPublishFourMetersAtTheFastestRate(benchmark::State& state) {
  testing::MqttBroker broker;
  if (!broker.ok()) {
    state.SkipWithError("mosquitto did not start");
    return;
  }
  SubscriberProcess subscriber(broker.port());
  MeterProcess meters(
      {"metrix35:value=1.234", "metrix45:value=-2.5", "vc506:value=0.42", "gdm705:value=3.3"});
  if (!subscriber.ready() || meters.paths().size() != 4) {
    state.SkipWithError("the subscriber or the simulated meters did not start");
    return;
  }
  FastestRateSession run(meters.paths());
  auto& [queue, views, loop, pollTimer, tables, catalogue, ui, dialogs, graphDialogs, rate, paths,
         session, frame] = run;

  mqtt::MqttClientConfig config;
  std::string error;
  config.url = *mqtt::parseMqttUrl(broker.url(), error);
  config.statusTopic = "bench/b/status";
  mqtt::MqttClient client(config);
  mqtt::MqttPublisher publisher(client, "bench", "b", Language::English);
  StampingPublisher stamps(publisher);
  const std::set<pid_t> before = threadIds();
  if (!client.start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (const auto end = Clock::now() + std::chrono::seconds(10);
       !client.connected() && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The threads the client started: its sender and libmosquitto's network thread.
  std::vector<clockid_t> clientClocks;
  for (const pid_t tid : threadIds())
    if (!before.count(tid)) clientClocks.push_back(threadClock(tid));
  const auto clientCpu = [&] {
    double sum = 0;
    for (const clockid_t c : clientClocks) sum += threadCpuSeconds(c);
    return sum;
  };

  session.startThreads();
  if (session.start() != StartResult::Running) {
    state.SkipWithError("the measurement did not start");
    return;
  }
  loop.runUntil([&] { return frame.evaluations >= 4; }, std::chrono::seconds(10));

  const auto seconds = std::chrono::seconds(state.range(0));
  double cpuWithout = 0, wallWithout = 0, cpuWith = 0, wallWith = 0, threadsCpu = 0;
  long cycles = 0;
  for (auto _ : state) {
    double cpu0 = cpuSeconds();
    auto wall0 = Clock::now();
    loop.runUntil([] { return false; }, seconds);
    cpuWithout += cpuSeconds() - cpu0;
    wallWithout += std::chrono::duration<double>(Clock::now() - wall0).count();

    session.addObserver(stamps);
    const long evaluationsBefore = frame.evaluations;
    const double client0 = clientCpu();
    cpu0 = cpuSeconds();
    wall0 = Clock::now();
    loop.runUntil([] { return false; }, seconds);
    cpuWith += cpuSeconds() - cpu0;
    threadsCpu += clientCpu() - client0;
    wallWith += std::chrono::duration<double>(Clock::now() - wall0).count();
    cycles += frame.evaluations - evaluationsBefore;
    session.removeObserver(stamps);
  }
  session.stop();
  session.shutdown();
  queue.shutdown();
  client.stop(std::chrono::seconds(5));
  const std::vector<Clock::time_point> arrivals = subscriber.arrivals();
  if (arrivals.size() != stamps.stamps.size()) {
    state.SkipWithError("the subscriber did not get one port 1 message per sample");
    return;
  }
  std::vector<double> ms;
  for (std::size_t i = 0; i < arrivals.size(); ++i)
    ms.push_back(std::chrono::duration<double, std::milli>(arrivals[i] - stamps.stamps[i]).count());
  const double without = wallWithout > 0 ? 100.0 * cpuWithout / wallWithout : 0;
  const double with = wallWith > 0 ? 100.0 * cpuWith / wallWith : 0;
  state.counters["p50_ms"] = percentile(ms, 0.50);
  state.counters["p99_ms"] = percentile(ms, 0.99);
  state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
  state.counters["samples"] = static_cast<double>(ms.size());
  state.counters["cycles_per_s"] = wallWith > 0 ? static_cast<double>(cycles) / wallWith : 0;
  state.counters["cpu_percent_without"] = without;
  state.counters["cpu_percent_with"] = with;
  state.counters["publisher_cpu_percent"] =
      wallWith > 0 ? 100.0 * (threadsCpu + stamps.uiCpu) / wallWith : 0;
  state.counters["client_threads"] = static_cast<double>(clientClocks.size());
  state.counters["ui_cpu_percent"] = wallWith > 0 ? 100.0 * stamps.uiCpu / wallWith : 0;
}
// 20 s each without and with the publisher: 80 samples for the percentiles.
BENCHMARK(BM_MqttPublishFourMetersAtTheFastestRate)
    ->ArgName("seconds")
    ->Arg(20)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
