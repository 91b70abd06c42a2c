// The journey "station": the program watches a `velquor-tool log` station that publishes to a
// broker of the journey's own; the chart shows the station's samples (each one a sample of the
// station's own recording of the run, in order and once); the broker is stopped and started
// again, and the gap is a series marker.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Journeys.h"
#include "mqtt/MqttPayload.h"
#include "shell/qt/Application.h"
#include "shell/qt/MainFrame.h"
#include "sim/SimOptions.h"
#include "sim/SimulatedMeter.h"
#include "tests/mqtt/MqttBroker.h"

extern char** environ;

namespace vq::journey {
namespace {

// velquor-tool COMMAND ... with its output in `out`; the process id, or -1.
pid_t spawnTool(const std::vector<std::string>& args, const std::string& out) {
  std::vector<std::string> all = {VQ_JOURNEY_TOOL};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::string readFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

struct Row {
  std::string time;  // local, milliseconds, no offset
  double value = 0;  // port 1
};

class WatchStation : public Journey {
 public:
  WatchStation(Application& app, std::string name, std::string folder)
      : Journey(app, std::move(name)), folder_(std::move(folder)) {}
  ~WatchStation() override {
    if (log_ > 0) {
      ::kill(log_, SIGKILL);
      ::waitpid(log_, nullptr, 0);
    }
  }

  void run() override {
    answerFirstStart(false);
    testing::MqttBroker broker;
    SimOptions options;
    std::string error;
    step(
        "a broker and a velquor-tool log station with a Metrix 4 1/2 publishing to it",
        [&] {
          expect(broker.ok(), "the broker did not start: " + broker.log());
          expect(parseSimOptions("metrix45:wave=sine,amplitude=1,period=3", options, error), error);
          meter_ = std::make_unique<SimulatedMeter>(options);
          expect(meter_->start(error), "the meter did not start: " + error);
          log_ =
              spawnTool({"log", "--port", "1=" + meter_->path(), "--meter", "1=metrix45", "--rate",
                         "250", "--seconds", "12", "--record", recording(), "--mqtt", broker.url(),
                         "--mqtt-prefix", "lab/velquor", "--mqtt-station", "bench-7"},
                        folder_ + "/log.out");
          expect(log_ > 0, "velquor-tool log did not start");
        },
        false);
    step(
        "watch the station: its samples on the chart, read-only, the title names it",
        [&] {
          const bool started = onUi([&] {
            std::string why;
            const std::optional<WatchTarget> t =
                parseWatchUrl(broker.url() + "/lab/velquor/bench-7", why);
            return t && frame().startWatching(*t, "", "", why);
          });
          expect(started, "the watch did not start");
          waitFor([this] { return samples().size() >= 8; }, 15s, "no samples of the station came");
          waitFor([this] { return chartFollows(); }, 3s, "the chart does not follow the station");
          expect(onUi([this] { return frame().windowTitle() == "Velquor - bench-7"; }),
                 "the title does not name the station");
          expect(onUi([this] { return !frame().commandUiOf(cmd::Start).enabled; }),
                 "Start is enabled while watching");
        },
        false);
    step(
        "the broker stopped and started again: the gap is a series marker",
        [&] {
          const int markers = onUi([this] { return markerCount(); });
          broker.stop();
          waitFor([this] { return frame().statusPaneText(0).contains("lost"); }, 10s,
                  "the lost broker is not said");
          expect(broker.start(), "the broker did not start again");
          waitFor(
              [this] {
                return frame().statusPaneText(0).contains("bench-7 online") ||
                       frame().statusPaneText(0).contains("connected again");
              },
              20s, "the broker's return is not said");
          const std::size_t before = onUi([this] { return samples().size(); });
          waitFor([&] { return samples().size() >= before + 4; }, 20s,
                  "no samples after the outage");
          expect(onUi([this] { return markerCount(); }) > markers, "the gap is not marked");
        },
        false);
    step(
        "the chart's samples are the station's recording, in order and once",
        [&] {
          int status = -1;
          expect(
              ::waitpid(log_, &status, 0) == log_ && WIFEXITED(status) && WEXITSTATUS(status) == 0,
              "velquor-tool log failed: " + readFile(folder_ + "/log.out"));
          log_ = -1;
          const std::vector<Row> recorded = recordedRows();
          expect(recorded.size() >= 20, "the recording is short");
          waitFor(
              [&] {
                const std::vector<Row> shown = samples();
                return !shown.empty() && shown.back().time == recorded.back().time;
              },
              10s, "the station's last sample is not on the chart");
          const std::vector<Row> shown = onUi([this] { return samples(); });
          std::size_t at = 0;
          for (const Row& s : shown) {
            while (at < recorded.size() && recorded[at].time < s.time) ++at;
            expect(at < recorded.size() && recorded[at].time == s.time,
                   "the sample of " + s.time + " is not in the recording (or came twice)");
            expect(std::fabs(recorded[at].value - s.value) <= 5e-4,
                   "the sample of " + s.time + " is " + std::to_string(s.value) + ", recorded " +
                       std::to_string(recorded[at].value));
            ++at;
          }
          std::printf("journey %s: %zu samples shown of %zu recorded\n", name().c_str(),
                      shown.size(), recorded.size());
        },
        false);
  }

 private:
  std::string recording() const { return folder_ + "/station.CMM"; }

  // The ring's samples, port 1. UI thread.
  std::vector<Row> samples() {
    std::vector<Row> out;
    const SampleRing& ring = app().context().tables.ring;
    for (int32_t k = 0; k < ring.count(); ++k) {
      const SampleRecord& r = ring.entry(k);
      if (r.kind != entry::Sample || !r.portValid[0]) continue;
      out.push_back({mqtt::isoLocalTime(r.time).substr(0, 23), r.portValue[0]});
    }
    return out;
  }
  int markerCount() {
    const SampleRing& ring = app().context().tables.ring;
    int n = 0;
    for (int32_t k = 0; k < ring.count(); ++k) n += ring.entry(k).kind == entry::Marker;
    return n;
  }

  // The recording as velquor-tool csv lists it: time and port 1.
  std::vector<Row> recordedRows() {
    const std::string out = folder_ + "/csv.out";
    const pid_t csv = spawnTool({"csv", recording()}, out);
    int status = -1;
    expect(csv > 0 && ::waitpid(csv, &status, 0) == csv && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0,
           "velquor-tool csv failed: " + readFile(out));
    std::istringstream in(readFile(out));
    std::string line;
    std::getline(in, line);  // the head
    std::vector<Row> rows;
    while (std::getline(in, line)) {
      std::istringstream cells(line);
      std::string time, series, value;
      if (std::getline(cells, time, ',') && std::getline(cells, series, ',') &&
          std::getline(cells, value, ',') && !value.empty())
        rows.push_back({time.substr(0, 23), std::atof(value.c_str())});
    }
    return rows;
  }

  std::string folder_;
  std::unique_ptr<SimulatedMeter> meter_;
  pid_t log_ = -1;
};

}  // namespace

std::unique_ptr<Journey> makeStationJourney(Application& app, const std::string& name,
                                            const std::string& folder) {
  return std::make_unique<WatchStation>(app, name, folder);
}

}  // namespace vq::journey
