// The journey "station": the program watches a `velquor-tool log` station that publishes to a
// broker of the journey's own; the chart shows the station's samples (each one a sample of the
// station's own recording of the run, in order and once); the broker is stopped and started
// again, and the gap is a series marker.
// The journey "stations": File, Watch station lists two stations, one going offline; the other
// is watched and what arrives is recorded, each sample one of the station's own recording.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Journeys.h"
#include "mqtt/MqttPayload.h"
#include "shell/CommandIds.h"
#include "shell/qt/Application.h"
#include "shell/qt/MainFrame.h"
#include "sim/SimOptions.h"
#include "sim/SimulatedMeter.h"
#include "tests/mqtt/MqttBroker.h"

// Drives the program through two end-to-end runs against real processes: a broker, a simulated
// meter per station and a velquor-tool log that reads the meter, records to its own file and
// publishes. The program under test subscribes to the same broker, so each sample reaches this
// code twice, once through the program and once through the station's recording. Both sides are
// reduced to Row lists and compared by notAllRecorded. The order of steps matters: a logger has to
// be waited for before its recording is read, and the loggers run for a fixed number of seconds,
// so the steps that need live samples must fit into that time.
extern char** environ;

namespace vq::journey {
namespace {

// velquor-tool COMMAND ... with its output in `out`; the process id, or -1.
pid_t spawnTool(const std::vector<std::string>& args, const std::string& out) {
  std::vector<std::string> all = {VQ_JOURNEY_TOOL};
  all.insert(all.end(), args.begin(), args.end());
  // posix_spawn wants a null-terminated array of writable char pointers. These point into the
  // strings of `all`, which therefore must not change or go away before the spawn.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order they were added, so stdout is already the file when stderr is
  // made a copy of it. Errors of the tool thus land in the same file, which the failure messages
  // quote.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The caller owns the returned process and has to wait for it, or it stays behind as a zombie.
  return rc == 0 ? pid : -1;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// One sample in the form both sides can be brought to. The time is kept as text: with a
// fixed-width layout from year down to milliseconds, comparing strings also compares times.
struct Row {
  std::string time;  // local, milliseconds, no offset
  double value = 0;  // port 1
};

// A recording as velquor-tool csv lists it: time and port 1; `out` takes csv's output.
bool csvRows(const std::string& recording, const std::string& out, std::vector<Row>& rows) {
  const pid_t csv = spawnTool({"csv", recording}, out);
  int status = -1;
  // Waiting for the exit comes first because the output file is complete only then. A tool that
  // did not start, was ended by a signal or returned non-zero gives false and leaves `rows`
  // untouched.
  if (csv <= 0 || ::waitpid(csv, &status, 0) != csv || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return false;
  std::istringstream in(readFile(out));
  std::string line;
  std::getline(in, line);  // the head
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string time, series, value;
    // Columns are time, series and port 1. A line with nothing in the third column is skipped, so
    // it does not turn into a value of 0. The time is cut to 23 characters, which is the length of
    // 2030-01-02T10:20:30.250 and drops an offset behind it. Rows are appended; the vector is not
    // cleared first.
    if (std::getline(cells, time, ',') && std::getline(cells, series, ',') &&
        std::getline(cells, value, ',') && !value.empty())
      rows.push_back({time.substr(0, 23), std::atof(value.c_str())});
  }
  return true;
}

// Empty when every row of `shown` is one of `recorded` (both in time order), each once, with
// the value to the recording's five digits; else what is wrong.
std::string notAllRecorded(const std::vector<Row>& shown, const std::vector<Row>& recorded) {
  // One forward pass over both lists; `at` is the first recorded row not yet used. With recorded
  // times .250, .500, .750 and shown .250, .750, the first match moves `at` to 1, the second skips
  // .500 and moves it to 3. Recorded rows that were not shown are no error, since a watcher may
  // join late or miss some.
  std::size_t at = 0;
  for (const Row& s : shown) {
    while (at < recorded.size() && recorded[at].time < s.time) ++at;
    if (at == recorded.size() || recorded[at].time != s.time)
      return "the sample of " + s.time + " is not in the recording (or came twice)";
    if (std::fabs(recorded[at].value - s.value) > 5e-4)
      return "the sample of " + s.time + " is " + std::to_string(s.value) + ", recorded " +
             std::to_string(recorded[at].value);
    // Stepping past the matched row is what catches duplicates: a second .750 would find `at`
    // beyond its only partner and be reported. A shown row that goes back in time fails in the
    // same way.
    ++at;
  }
  return {};
}

// Owns the meter and the logger process for the length of the journey; the broker lives only
// inside run().
class WatchStation : public Journey {
 public:
  WatchStation(Application& app, std::string name, std::string folder)
      : Journey(app, std::move(name)), folder_(std::move(folder)) {}
  // Kills a logger that run() did not get to wait for. The body runs before the members are
  // destroyed, so the logger is gone before the meter it reads from.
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
          // The logger ends by itself after 12 seconds, and the last step relies on that for a
          // normal exit. Watching, the outage and the return of the broker have to happen within
          // this time.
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
          // The watch address is the broker's address, then the prefix lab/velquor, then the
          // station bench-7, matching the logger's arguments above. An address that does not parse
          // gives false before the target is used.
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
          // Counted before the outage, so markers that are already in the ring cannot pass for the
          // gap.
          const int markers = onUi([this] { return markerCount(); });
          broker.stop();
          // The program has to notice the loss before the broker comes back; otherwise a quick
          // restart could leave nothing to check. The broker starts again with the same
          // configuration and port, so the addresses given to the logger and the program stay
          // valid.
          waitFor([this] { return frame().statusPaneText(0).contains("lost"); }, 10s,
                  "the lost broker is not said");
          expect(broker.start(), "the broker did not start again");
          waitFor(
              [this] {
                // Either text counts as the return.
                return frame().statusPaneText(0).contains("bench-7 online") ||
                       frame().statusPaneText(0).contains("connected again");
              },
              20s, "the broker's return is not said");
          // The count is taken after the return is reported, and four more samples must follow, so
          // those shown before the outage do not satisfy the check.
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
          // Waiting for the logger's normal exit makes sure that its recording is finished before
          // csv reads it.
          expect(
              ::waitpid(log_, &status, 0) == log_ && WIFEXITED(status) && WEXITSTATUS(status) == 0,
              "velquor-tool log failed: " + readFile(folder_ + "/log.out"));
          // The process has been waited for, and its id may be given to another one. Clearing it
          // keeps the destructor from signalling that id.
          log_ = -1;
          const std::vector<Row> recorded = recordedRows();
          expect(recorded.size() >= 20, "the recording is short");
          // The logger's exit does not mean that its last message has passed through the broker
          // and into the ring, so the final comparison waits until the newest times agree.
          waitFor(
              [&] {
                const std::vector<Row> shown = samples();
                return !shown.empty() && shown.back().time == recorded.back().time;
              },
              10s, "the station's last sample is not on the chart");
          const std::vector<Row> shown = onUi([this] { return samples(); });
          const std::string wrong = notAllRecorded(shown, recorded);
          expect(wrong.empty(), wrong);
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
      // Markers and samples without a valid port 1 are left out, as csvRows leaves out rows with
      // an empty value. Index 0 is port 1.
      if (r.kind != entry::Sample || !r.portValid[0]) continue;
      // The same 23-character cut as in csvRows, so that times from the ring and from the file
      // compare as equal text.
      out.push_back({mqtt::isoLocalTime(r.time).substr(0, 23), r.portValue[0]});
    }
    return out;
  }
  // Reads the live ring, so it has to run on the UI thread, as samples() does; callers go through
  // onUi.
  int markerCount() {
    const SampleRing& ring = app().context().tables.ring;
    int n = 0;
    for (int32_t k = 0; k < ring.count(); ++k) n += ring.entry(k).kind == entry::Marker;
    return n;
  }

  // The recording as velquor-tool csv lists it: time and port 1.
  std::vector<Row> recordedRows() {
    // Call this only after the logger has exited.
    const std::string out = folder_ + "/csv.out";
    std::vector<Row> rows;
    expect(csvRows(recording(), out, rows), "velquor-tool csv failed: " + readFile(out));
    return rows;
  }

  std::string folder_;
  // Has to outlive the logger, which reads from this meter's path.
  std::unique_ptr<SimulatedMeter> meter_;
  // -1 while there is no process to wait for.
  pid_t log_ = -1;
};

// Two stations, each a simulated Metrix 4 1/2 read by velquor-tool log, recording and
// publishing; bench-2 ends early. With VQ_JOURNEY_SHOTS set, the list with one station online
// and one offline is saved there as station-list-en.png, the watching frame as
// station-watched-en.png.
class ListAndRecordStations : public Journey {
 public:
  ListAndRecordStations(Application& app, std::string name, std::string folder)
      : Journey(app, std::move(name)), folder_(std::move(folder)) {}
  ~ListAndRecordStations() override {
    // Entries already waited for are -1 and are skipped. Both loggers are gone before the meters
    // they read are destroyed.
    for (pid_t& pid : logs_)
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
  }

  void run() override {
    answerFirstStart(false);
    testing::MqttBroker broker;
    step(
        "a broker and two stations publishing to it, bench-2 for 5 s, bench-7 for 16 s",
        [&] {
          expect(broker.ok(), "the broker did not start: " + broker.log());
          for (int k = 0; k < 2; ++k) {
            SimOptions options;
            std::string error;
            expect(parseSimOptions("metrix45:wave=sine,amplitude=1,period=3", options, error),
                   error);
            meters_[k] = std::make_unique<SimulatedMeter>(options);
            expect(meters_[k]->start(error), "the meter did not start: " + error);
            // Index 0 is bench-2 with 5 seconds, index 1 is bench-7 with 16. The longer run has to
            // cover the list, the end of bench-2, the watch and the recording made by the program.
            // Each station has its own recording and output file.
            logs_[k] = spawnTool(
                {"log", "--port", "1=" + meters_[k]->path(), "--meter", "1=metrix45", "--rate",
                 "250", "--seconds", k == 0 ? "5" : "16", "--record", recording(k), "--mqtt",
                 broker.url(), "--mqtt-prefix", "lab/velquor", "--mqtt-station", kNames[k]},
                folder_ + "/log" + std::to_string(k) + ".out");
            expect(logs_[k] > 0, "velquor-tool log did not start");
          }
        },
        false);
    // Declared outside the steps because one step sets it and a later one polls it.
    std::shared_ptr<std::atomic<bool>> returned;
    step(
        "File, Watch station: the stations under the prefix, both online",
        [&] {
          // Posted rather than run through onUi: the command opens a modal dialog and returns only
          // when that closes, while this thread has to go on and operate the dialog.
          returned = post([this] { triggerMenuItem(cmd::WatchStation); });
          waitForModal("QDialog");
          const bool listed = onUi([&] {
            auto* url = modal()->findChild<QLineEdit*>(QStringLiteral("brokerUrl"));
            if (url == nullptr) return false;
            url->setFocus();
            // Emptied first, so that text already in the field does not end up in front of the
            // typed address.
            url->clear();
            QTest::keyClicks(url, QString::fromStdString(broker.url() + "/lab/velquor"));
            QTest::keyClick(url, Qt::Key_Return);
            return true;
          });
          expect(listed, "the dialog has no field for the broker");
          // Needs exactly two rows, both online. The 15 seconds are only an upper limit: bench-2
          // publishes for 5, so the list has to be filled within that time.
          waitFor([this] { return statuses() == "online online"; }, 15s,
                  "the list does not show both stations online");
        },
        false);
    step(
        "bench-2 ends: the list says it is offline",
        [&] {
          // This also fixes the row order that the next step uses: bench-2 is row 0 and bench-7 is
          // row 1.
          waitFor([this] { return statuses() == "offline online"; }, 15s,
                  "bench-2 is not shown offline");
          if (const char* shots = std::getenv("VQ_JOURNEY_SHOTS"))
            onUi([shots] {
              return modal()->grab().save(QString::fromLocal8Bit(shots) +
                                          QStringLiteral("/station-list-en.png"));
            });
        },
        false);
    step(
        "bench-7 chosen and watched: the title names it, status pane 1 its rate and online",
        [&] {
          const bool clicked = onUi([] {
            auto* table = modal()->findChild<QTableWidget*>();
            auto* watch = modal()->findChild<QPushButton*>(QStringLiteral("watchStation"));
            if (table == nullptr || watch == nullptr) return false;
            // Row 1 is bench-7, the station still online.
            table->selectRow(1);
            QTest::mouseClick(watch, Qt::LeftButton);
            return true;
          });
          expect(clicked, "the dialog has no table or no Watch button");
          // Both conditions are needed: the menu command has returned, and no other modal dialog
          // has taken the place of the first.
          waitFor([returned] { return returned->load() && modal() == nullptr; }, 5s,
                  "the dialog did not close");
          waitFor([this] { return frame().windowTitle() == "Velquor - bench-7"; }, 5s,
                  "the title does not name the station");
          // The text "offline" does not end in "online", so the suffix tells the two states apart.
          waitFor([this] { return frame().statusPaneText(1).endsWith(QStringLiteral("online")); },
                  10s, "status pane 1 does not say that the station is online");
          if (const char* shots = std::getenv("VQ_JOURNEY_SHOTS")) {
            hold(2s);  // samples on the chart
            onUi([this, shots] {
              return frame().grab().save(QString::fromLocal8Bit(shots) +
                                         QStringLiteral("/station-watched-en.png"));
            });
          }
        },
        false);
    // Recording has to begin while bench-7 is still publishing, since the last step wants at least
    // 8 samples in this file.
    answerFileDialog(cmd::SaveOnFile, watched(), "Save on File while watching: " + watched());
    step(
        "bench-7 ends: status pane 1 says offline; Close",
        [&] {
          // bench-2 ended long before; for bench-7 this blocks until its 16 seconds are over.
          // After the loop both stations' own recordings are complete.
          for (int k = 0; k < 2; ++k) {
            int status = -1;
            expect(::waitpid(logs_[k], &status, 0) == logs_[k] && WIFEXITED(status) &&
                       WEXITSTATUS(status) == 0,
                   "velquor-tool log failed: " +
                       readFile(folder_ + "/log" + std::to_string(k) + ".out"));
            logs_[k] = -1;
          }
          // Close comes only after the program itself has seen the station go offline, so the
          // watch is not cut short while samples may still arrive.
          waitFor([this] { return frame().statusPaneText(1).endsWith(QStringLiteral("offline")); },
                  10s, "status pane 1 does not say that the station is offline");
          expect(onUi([this] { return triggerMenuItem(cmd::Close); }), "Close is disabled");
        },
        false);
    step(
        "the recording made here: the station's samples, each one of its own recording",
        [&] {
          // `here` is the file the program wrote, `there` is the one bench-7 wrote itself.
          std::vector<Row> here, there;
          expect(csvRows(watched(), folder_ + "/csv-here.out", here),
                 "velquor-tool csv failed: " + readFile(folder_ + "/csv-here.out"));
          expect(csvRows(recording(1), folder_ + "/csv-there.out", there),
                 "velquor-tool csv failed: " + readFile(folder_ + "/csv-there.out"));
          expect(here.size() >= 8, "the recording made here is short");
          const std::string wrong = notAllRecorded(here, there);
          expect(wrong.empty(), wrong);
          // notAllRecorded accepts missing samples, such as those from before the recording began
          // here. Comparing the last times adds that the end was not lost.
          expect(here.back().time == there.back().time,
                 "the station's last sample is not in the recording made here");
          std::printf("journey %s: %zu samples recorded here of %zu at the station\n",
                      name().c_str(), here.size(), there.size());
        },
        false);
  }

 private:
  // The index is shared with meters_, logs_ and recording().
  static constexpr const char* kNames[2] = {"bench-2", "bench-7"};
  std::string recording(int k) const { return folder_ + "/" + kNames[k] + ".CMM"; }
  std::string watched() const { return folder_ + "/watched.CMM"; }

  // The list's status column, row by row. UI thread (called by waitFor there).
  std::string statuses() {
    // No dialog or no table gives an empty string, which matches none of the awaited texts, so a
    // waitFor keeps polling.
    auto* table = modal() ? modal()->findChild<QTableWidget*>() : nullptr;
    if (table == nullptr) return {};
    std::string out;
    // Column 1 holds the status. Two rows give, for example, "offline online", with a single space
    // between them and none at the ends.
    for (int r = 0; r < table->rowCount(); ++r)
      if (QTableWidgetItem* item = table->item(r, 1))
        out += (out.empty() ? "" : " ") + item->text().toStdString();
    return out;
  }

  std::string folder_;
  std::unique_ptr<SimulatedMeter> meters_[2];
  pid_t logs_[2] = {-1, -1};
};

}  // namespace

std::unique_ptr<Journey> makeStationJourney(Application& app, const std::string& name,
                                            const std::string& folder) {
  // Any name other than "stations" gets the single-station journey.
  if (name == "stations") return std::make_unique<ListAndRecordStations>(app, name, folder);
  return std::make_unique<WatchStation>(app, name, folder);
}

}  // namespace vq::journey
