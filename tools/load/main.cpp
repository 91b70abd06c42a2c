// velquor-load: how far one broker goes. It starts a mosquitto of its own on a free loopback
// port, N simulated stations in a child process (each with its own MqttClient and MqttPublisher,
// four meters and a graph for each at the given rate, on the documented topics) and one
// subscriber on PREFIX/# here, and prints what the subscriber saw: messages per second, the
// delivery delay from each sample payload's time stamp (p50, p99, max), lost and duplicate
// sample messages, the CPU of the broker, the stations and the subscriber, and the messages the
// stations still held when they stopped (10 s after their last sample; part of the lost ones).
//
//   velquor-load --stations N [--qos 0|1] [--seconds S] [--rate MS] [--broker-nodelay on|off]
//                [--client-nodelay on|off] [--subscriber-window N] [--header]
//
// One result line (a Markdown table row; --header prints the table's head first). It is bounded
// in time: the stations get 60 s to connect, then S seconds of samples and 30 s to stop, the
// subscriber at most 60 s for the rest; everything it started ends with it. Exit status 0, 1 when
// the run could not be made (broker, stations), 2 for bad arguments. `--subscriber-window N`: the
// subscriber connects with MQTT 5 and a receive maximum of N (QoS 1 messages the broker may have
// under way to it); without it, MQTT 3.1.1 and the broker's max_inflight_messages (20). Not
// installed: scripts/load.sh runs it.

#include <fcntl.h>
#include <mosquitto.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "mqtt/MqttClient.h"
#include "mqtt/MqttPayload.h"
#include "mqtt/MqttPublisher.h"
#include "tests/mqtt/MqttBroker.h"

extern char** environ;

namespace {

using SysClock = std::chrono::system_clock;
using Steady = std::chrono::steady_clock;
constexpr const char* kPrefix = "load";

struct Options {
  int stations = 10;
  int qos = 1;
  int seconds = 20;
  int rateMs = 250;
  bool brokerNoDelay = false;
  bool clientNoDelay = true;
  int subscriberWindow = 0;  // 0: MQTT 3.1.1
  bool header = false;
  // A station process's part: stations first..first+count-1 of `stations` publish to this port.
  int port = 0;
  int first = 0;
  int count = 0;
};

// The station processes, for the signal handler: an interrupted run ends them at once and then
// cleans up as a failed one.
constexpr int kMaxProcesses = 25;
pid_t stationPids[kMaxProcesses];
std::atomic<int> stationProcesses{0};
extern "C" void onInterrupt(int) {
  for (int k = 0; k < stationProcesses.load(); ++k) ::kill(stationPids[k], SIGKILL);
}

// Stations per process: libmosquitto connects through select(), which takes no descriptor
// numbered 1024 or more, and every station holds two (its socket and its wake-up).
constexpr int kStationsPerProcess = 200;

int usage() {
  std::fputs(
      "usage: velquor-load --stations N [--qos 0|1] [--seconds S] [--rate MS] "
      "[--broker-nodelay on|off] [--client-nodelay on|off] [--subscriber-window N] [--header]\n",
      stderr);
  return 2;
}

std::optional<long> number(const char* text, long low, long high) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return std::nullopt;
  return v;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--header") {
      o.header = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    const auto onOff = [&](bool& flag) {
      if (std::strcmp(v, "on") != 0 && std::strcmp(v, "off") != 0) return false;
      flag = std::strcmp(v, "on") == 0;
      return true;
    };
    std::optional<long> n;
    if (a == "--stations" && (n = number(v, 1, 5000))) {
      o.stations = static_cast<int>(*n);
    } else if (a == "--qos" && (n = number(v, 0, 1))) {
      o.qos = static_cast<int>(*n);
    } else if (a == "--seconds" && (n = number(v, 1, 3600))) {
      o.seconds = static_cast<int>(*n);
    } else if (a == "--rate" && (n = number(v, 10, 60000))) {
      o.rateMs = static_cast<int>(*n);
    } else if (a == "--port" && (n = number(v, 1, 65535))) {
      o.port = static_cast<int>(*n);
    } else if (a == "--first" && (n = number(v, 0, 5000))) {
      o.first = static_cast<int>(*n);
    } else if (a == "--count" && (n = number(v, 1, kStationsPerProcess))) {
      o.count = static_cast<int>(*n);
    } else if (a == "--broker-nodelay") {
      if (!onOff(o.brokerNoDelay)) return false;
    } else if (a == "--client-nodelay") {
      if (!onOff(o.clientNoDelay)) return false;
    } else if (a == "--subscriber-window" && (n = number(v, 1, 65535))) {
      o.subscriberWindow = static_cast<int>(*n);
    } else {
      return false;
    }
  }
  return true;
}

double cpuSeconds(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double selfCpu() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return cpuSeconds(r);
}

// User and system time of another process, from /proc (0 when it is gone).
double processCpu(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  double ticks = 0;
  for (int k = 3; fields >> f && k <= 15; ++k)
    if (k == 14 || k == 15) ticks += std::strtod(f.c_str(), nullptr);
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// ---- The stations (the child process) ----

// Four meters, graph G showing port G alone.
void setUpStation(vq::Tables& t) {
  const int meters[vq::kPortCount] = {vq::meter::Metrix375, vq::meter::Metrix45, vq::meter::Vc506,
                                      vq::meter::Gdm705};
  for (int p = 0; p < vq::kPortCount; ++p) {
    t.ports[p].meterType = meters[p];
    t.ports[p].countRange = 4000;
    t.ports[p].unitCode[0] = 'V';
    vq::GraphRecord& g = t.graphs[p];
    g.slotFree = false;
    g.source[0] = p;
    std::snprintf(g.unitText, sizeof g.unitText, "V");
    g.colour = p;
  }
}

struct Station {
  std::unique_ptr<vq::mqtt::MqttClient> client;
  std::unique_ptr<vq::mqtt::MqttPublisher> publisher;
  int phaseMs = 0;
};

int runStations(const Options& o) {
  // The run may be ended at any moment (timeout, Ctrl+C): the stations end with it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) return 1;
  vq::Tables tables;
  setUpStation(tables);
  std::vector<Station> stations(static_cast<std::size_t>(o.count));
  for (int k = 0; k < o.count; ++k) {
    Station& s = stations[static_cast<std::size_t>(k)];
    const int i = o.first + k;
    const std::string name = "station-" + std::to_string(i + 1);
    vq::mqtt::MqttClientConfig c;
    c.url.host = "127.0.0.1";
    c.url.port = o.port;
    c.qos = o.qos;
    c.clientId = "velquor-load-" + std::to_string(i + 1);
    c.statusTopic = vq::mqtt::MqttTopics(kPrefix, name).status();
    c.tcpNoDelay = o.clientNoDelay;
    s.client = std::make_unique<vq::mqtt::MqttClient>(c);
    s.publisher =
        std::make_unique<vq::mqtt::MqttPublisher>(*s.client, kPrefix, name, vq::Language::English);
    // Spread over the period as independent benches would be.
    s.phaseMs = static_cast<int>(static_cast<long long>(i) * o.rateMs / o.stations);
    std::string error;
    if (!s.client->start(error)) {
      std::fprintf(stderr, "velquor-load: station %d: %s\n", i + 1, error.c_str());
      return 1;
    }
  }
  const auto connectEnd = Steady::now() + std::chrono::seconds(60);
  for (;;) {
    const auto connected = std::count_if(stations.begin(), stations.end(),
                                         [](const Station& s) { return s.client->connected(); });
    if (connected == o.count) break;
    if (Steady::now() >= connectEnd) {
      std::fprintf(stderr, "velquor-load: %d of %d stations connected within 60 s\n",
                   static_cast<int>(connected), o.count);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (Station& s : stations) {
    s.publisher->onSeriesMarker(tables, o.rateMs);
    s.publisher->onMeasurementChanged(tables, true, o.rateMs);
  }
  std::printf("connected\n");
  std::fflush(stdout);
  // Every station process starts at the moment the run gives ("go MS"), in whole milliseconds
  // so that a sample's stamp is the moment it is due.
  char go[64];
  long long startMs = 0;
  if (std::fgets(go, sizeof go, stdin) == nullptr || std::sscanf(go, "go %lld", &startMs) != 1)
    return 1;
  const double cpuBefore = selfCpu();
  const SysClock::time_point start{std::chrono::milliseconds(startMs)};
  const int cycles = o.seconds * 1000 / o.rateMs;
  const int threads = std::min(2, o.count);
  std::atomic<long long> samples{0};
  std::vector<std::thread> tickers;
  for (int t = 0; t < threads; ++t) {
    tickers.emplace_back([&, t] {
      vq::SampleRecord r{};
      r.kind = vq::entry::Sample;
      for (int cycle = 0; cycle < cycles; ++cycle) {
        for (std::size_t i = static_cast<std::size_t>(t); i < stations.size();
             i += static_cast<std::size_t>(threads)) {
          const auto due =
              start + std::chrono::milliseconds(cycle * o.rateMs + stations[i].phaseMs);
          std::this_thread::sleep_until(due);
          const long long ms =
              std::chrono::duration_cast<std::chrono::milliseconds>(due.time_since_epoch()).count();
          r.time.seconds = static_cast<int32_t>(ms / 1000);
          r.time.millis = static_cast<uint16_t>(ms % 1000);
          for (int p = 0; p < vq::kPortCount; ++p) {
            const float v = static_cast<float>(p + 1) + 0.001f * static_cast<float>(cycle % 1000);
            r.portValue[p] = r.graphValue[p] = v;
            r.portValid[p] = r.graphValid[p] = true;
          }
          stations[i].publisher->onSample(tables, r);
          samples.fetch_add(1, std::memory_order_relaxed);
        }
      }
    });
  }
  for (std::thread& t : tickers) t.join();
  const double cpu = selfCpu() - cpuBefore;

  // The stations' last messages go out side by side, for 25 s in all (within the run's 30 s to
  // stop), so that what counts as lost is what the broker did not pass on, not a cut-off here.
  const auto drainEnd = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  for (Station& s : stations)
    while ((s.client->queued() > 0 || s.client->inFlight() > 0) &&
           std::chrono::steady_clock::now() < drainEnd)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::size_t undelivered = 0;
  unsigned long long dropped = 0;
  for (Station& s : stations) {
    const vq::mqtt::MqttClient::Summary summary = s.client->stop(std::chrono::milliseconds(0));
    undelivered += summary.undelivered;
    dropped += summary.dropped;
  }
  // Per sample: four ports and four graphs, each as JSON and as the plain number.
  const long long jsonMessages = samples.load() * 8;
  std::printf("published=%lld undelivered=%zu dropped=%llu cpu=%.3f\n", jsonMessages, undelivered,
              dropped, cpu);
  std::fflush(stdout);
  return 0;
}

// ---- The subscriber and the run (the parent) ----

struct Tally {
  std::mutex mutex;
  std::condition_variable changed;
  bool subscribed = false;
  long long all = 0;
  long long unique = 0;
  long long duplicates = 0;
  long long malformed = 0;
  std::vector<int32_t> delaysUs;
  std::unordered_map<std::string, long long> lastMs;  // per sample topic
};

bool endsWith(const char* s, const char* tail) {
  const std::size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && std::strcmp(s + n - m, tail) == 0;
}

void onMessage(mosquitto*, void* self, const mosquitto_message* m) {
  const long long nowUs =
      std::chrono::duration_cast<std::chrono::microseconds>(SysClock::now().time_since_epoch())
          .count();
  auto* t = static_cast<Tally*>(self);
  std::lock_guard<std::mutex> lock(t->mutex);
  ++t->all;
  if (m->retain || endsWith(m->topic, "/value") || endsWith(m->topic, "/status") ||
      endsWith(m->topic, "/meta"))
    return;
  const std::string_view payload(static_cast<const char*>(m->payload),
                                 static_cast<std::size_t>(m->payloadlen));
  const std::optional<std::string> stamp = vq::mqtt::jsonField(payload, "time");
  const std::optional<vq::SampleTime> time =
      stamp ? vq::mqtt::parseIsoLocalTime(*stamp) : std::nullopt;
  if (!time) {
    ++t->malformed;
    return;
  }
  const long long ms = static_cast<long long>(time->seconds) * 1000 + time->millis;
  long long& last = t->lastMs[m->topic];
  if (ms <= last) {
    ++t->duplicates;
    return;
  }
  last = ms;
  ++t->unique;
  t->delaysUs.push_back(
      static_cast<int32_t>(std::clamp<long long>(nowUs - ms * 1000, 0, 1LL << 30)));
  t->changed.notify_all();
}

double percentile(const std::vector<int32_t>& sorted, double q) {
  if (sorted.empty()) return 0;
  const std::size_t at =
      std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())));
  return sorted[at] / 1000.0;
}

// A line of the child's report: "key=value ..." -> value of key.
double field(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(key + "=");
  return at == std::string::npos ? -1 : std::strtod(line.c_str() + at + key.size() + 1, nullptr);
}

int runLoad(const Options& o, const char* self) {
  const char* extra = std::getenv("VQ_LOAD_BROKER_CONFIG");
  vq::testing::MqttBroker broker({}, std::string("set_tcp_nodelay ") +
                                         (o.brokerNoDelay ? "true" : "false") + "\n" +
                                         (extra != nullptr ? extra : ""));
  if (!broker.ok()) {
    std::fprintf(stderr, "velquor-load: the broker did not start:\n%s\n", broker.log().c_str());
    return 1;
  }

  Tally tally;
  mosquitto_lib_init();
  mosquitto* sub = mosquitto_new("velquor-load-subscriber", true, &tally);
  mosquitto_int_option(sub, MOSQ_OPT_TCP_NODELAY, 1);
  if (o.subscriberWindow > 0) {
    mosquitto_int_option(sub, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_int_option(sub, MOSQ_OPT_RECEIVE_MAXIMUM, o.subscriberWindow);
  }
  mosquitto_message_callback_set(sub, onMessage);
  mosquitto_subscribe_callback_set(sub, [](mosquitto*, void* self, int, int, const int*) {
    auto* t = static_cast<Tally*>(self);
    std::lock_guard<std::mutex> lock(t->mutex);
    t->subscribed = true;
    t->changed.notify_all();
  });
  const std::string filter = std::string(kPrefix) + "/#";
  if (mosquitto_connect(sub, "127.0.0.1", broker.port(), 10) != MOSQ_ERR_SUCCESS ||
      mosquitto_subscribe(sub, nullptr, filter.c_str(), o.qos) != MOSQ_ERR_SUCCESS ||
      mosquitto_loop_start(sub) != MOSQ_ERR_SUCCESS) {
    std::fprintf(stderr, "velquor-load: the subscriber could not connect\n");
    return 1;
  }
  {
    std::unique_lock<std::mutex> lock(tally.mutex);
    if (!tally.changed.wait_for(lock, std::chrono::seconds(10), [&] { return tally.subscribed; })) {
      std::fprintf(stderr, "velquor-load: the subscription was not acknowledged\n");
      return 1;
    }
  }

  // The stations: this program again, in processes of their own.
  struct Child {
    pid_t pid = -1;
    FILE* out = nullptr;  // its report
    FILE* in = nullptr;   // the start
  };
  std::vector<Child> children;
  std::atomic<bool> childrenDone{false};
  for (int first = 0; first < o.stations; first += kStationsPerProcess) {
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    const int count = std::min(kStationsPerProcess, o.stations - first);
    const std::vector<std::string> args = {self,
                                           "--port",
                                           std::to_string(broker.port()),
                                           "--stations",
                                           std::to_string(o.stations),
                                           "--first",
                                           std::to_string(first),
                                           "--count",
                                           std::to_string(count),
                                           "--qos",
                                           std::to_string(o.qos),
                                           "--seconds",
                                           std::to_string(o.seconds),
                                           "--rate",
                                           std::to_string(o.rateMs),
                                           "--client-nodelay",
                                           o.clientNoDelay ? "on" : "off"};
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    Child c;
    const int spawned = posix_spawn(&c.pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    if (spawned != 0) {
      std::fprintf(stderr, "velquor-load: the stations did not start: %s\n",
                   std::strerror(spawned));
      return 1;
    }
    stationPids[stationProcesses.load()] = c.pid;
    stationProcesses.fetch_add(1);
    c.out = ::fdopen(out[0], "r");
    c.in = ::fdopen(in[1], "w");
    children.push_back(c);
  }
  // Past the connection time, the run and the drain, the stations are ended.
  std::thread guard([&] {
    const auto end = Steady::now() + std::chrono::seconds(60 + o.seconds + 30);
    while (!childrenDone.load() && Steady::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!childrenDone.load())
      for (const Child& c : children) ::kill(c.pid, SIGKILL);
  });
  const auto readLine = [](FILE* f) {
    char buf[512];
    return std::fgets(buf, sizeof buf, f) != nullptr ? std::string(buf) : std::string();
  };
  bool ready = true;
  for (const Child& c : children) ready = ready && readLine(c.out) == "connected\n";
  const int cycles = o.seconds * 1000 / o.rateMs;
  const double wall = cycles * o.rateMs / 1000.0;
  double brokerCpu = 0, subCpu = 0;
  if (ready) {
    const auto start = std::chrono::time_point_cast<std::chrono::milliseconds>(SysClock::now()) +
                       std::chrono::milliseconds(200);
    for (const Child& c : children) {
      std::fprintf(c.in, "go %lld\n", static_cast<long long>(start.time_since_epoch().count()));
      std::fflush(c.in);
    }
    std::this_thread::sleep_until(start);
    const double broker0 = processCpu(broker.pid()), sub0 = selfCpu();
    std::this_thread::sleep_until(start + std::chrono::milliseconds(cycles * o.rateMs));
    brokerCpu = processCpu(broker.pid()) - broker0;
    subCpu = selfCpu() - sub0;
  }
  long long published = 0;
  long long unsent = 0;
  double stationsCpu = 0;
  bool reported = ready;
  for (Child& c : children) {
    std::fclose(c.in);
    const std::string summary = readLine(c.out);
    std::fclose(c.out);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    if (summary.rfind("published=", 0) != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      reported = false;
      continue;
    }
    published += static_cast<long long>(field(summary, "published"));
    unsent += static_cast<long long>(field(summary, "undelivered"));
    stationsCpu += field(summary, "cpu");
  }
  childrenDone.store(true);
  guard.join();
  if (!reported) {
    std::fprintf(stderr, "velquor-load: the stations ended without their report\n");
    return 1;
  }
  {
    // What is still under way keeps coming; what has not come after 5 s without any message (or
    // 60 s in all) counts as lost.
    std::unique_lock<std::mutex> lock(tally.mutex);
    const auto end = Steady::now() + std::chrono::seconds(60);
    while (tally.unique < published && Steady::now() < end) {
      const long long before = tally.all;
      tally.changed.wait_for(lock, std::chrono::seconds(5),
                             [&] { return tally.unique >= published || tally.all != before; });
      if (tally.all == before) break;
    }
  }
  mosquitto_disconnect(sub);
  mosquitto_loop_stop(sub, false);
  mosquitto_destroy(sub);
  mosquitto_lib_cleanup();

  std::lock_guard<std::mutex> lock(tally.mutex);
  std::vector<int32_t>& d = tally.delaysUs;
  std::sort(d.begin(), d.end());
  // Each JSON sample message has its plain number beside it.
  const double all = 2.0 * static_cast<double>(published);
  if (o.header) {
    std::printf(
        "| stations | QoS | msg/s | p50 ms | p99 ms | max ms | lost | duplicates | broker CPU | "
        "stations CPU | subscriber CPU | unsent |\n"
        "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  }
  std::printf(
      "| %d | %d | %.0f | %.1f | %.1f | %.1f | %lld | %lld | %.0f %% | %.0f %% | %.0f %% | %lld "
      "|\n",
      o.stations, o.qos, all / wall, percentile(d, 0.50), percentile(d, 0.99),
      d.empty() ? 0.0 : d.back() / 1000.0, published - tally.unique, tally.duplicates,
      100 * brokerCpu / wall, 100 * stationsCpu / wall, 100 * subCpu / wall, unsent);
  if (tally.malformed > 0)
    std::fprintf(stderr, "velquor-load: %lld sample messages without a readable time\n",
                 tally.malformed);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return usage();
  ::signal(SIGPIPE, SIG_IGN);
  if (o.port == 0) {
    ::signal(SIGINT, onInterrupt);
    ::signal(SIGTERM, onInterrupt);
  }
  if (o.port != 0) return o.count > 0 ? runStations(o) : usage();
  return runLoad(o, "/proc/self/exe");
}
