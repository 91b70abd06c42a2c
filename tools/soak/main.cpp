// velquor-soak: the measurement path at full speed for a long time, for scripts/soak.sh.
//
//   velquor-soak run --port N=PATH... --meter N=TYPE... --record FILE --csv FILE
//                    [--samples N | --seconds S] [--capacity C] [--csv-every S]
//   velquor-soak check FILE --samples N
//
// run: Start, the readers, the monitor, the evaluation and the recording of the program, with one
// difference: the poll timer's tick (Timer) is called again as soon as a cycle has been evaluated,
// so the meters are polled as fast as they answer. The rate is 1 s, whose path has no pacing of
// its own (the two fastest rates wait for their period by design, about five cycles a second);
// the 1 s timer runs as well and finds nothing to poll. Ends through Stop, which closes the
// recording. Every --csv-every seconds (default 2) a line "seconds,samples,ring_count,rss_kib"
// goes to the CSV, the resident memory from /proc/self/status. On standard output, at the end:
// "samples N evaluations E seconds T ring R reports X". Exit 0 after a clean run (no message, no
// status box, no write error), 1 otherwise, 2 for bad arguments.
//
// check: reads FILE with the recording reader that playback uses and checks that it holds one
// U line, one C line per port, then exactly N M lines, each complete with all four ports, in
// time order. Prints what it found; exit 0 when all holds, 1 otherwise.

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "acquisition/DevicePortOpener.h"
#include "acquisition/MeasurementSession.h"
#include "acquisition/MeterAssignment.h"
#include "acquisition/testing/ScriptedDialogs.h"
#include "core/Catalogue.h"
#include "core/Evaluation.h"
#include "core/GraphDialogs.h"
#include "core/QueuedEvents.h"
#include "core/RecordingCommands.h"
#include "core/RecordingReader.h"
#include "core/RecordingWriter.h"
#include "core/Tables.h"
#include "core/TimeAxis.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/HeadlessLoop.h"
#include "platform/MessageQueue.h"
#include "platform/Overloaded.h"
#include "platform/PortPaths.h"
#include "platform/WindowlessUi.h"

namespace vq {
namespace {

using platform::Answer;
using platform::Buttons;

constexpr int32_t kSoakRateMs = 1000;

// Every question is answered no and counted; a clean soak asks none.
class SoakUi : public platform::WindowlessUi {
 public:
  Answer messageBox(const std::string& text, const std::string&, Buttons) override {
    std::printf("message: %s\n", text.c_str());
    ++reports;
    return Answer::Cancel;
  }
  int reports = 0;
};

// The session's events: every error and report is printed and counted; a complete cycle is
// evaluated and the next one started at once.
class SoakEvents {
 public:
  explicit SoakEvents(MeasurementSession& session) : session_(session) {}
  void handle(const SessionEvent& e) {
    auto print = [this](const char* what, const char* text) {
      std::printf("view update %s: %s\n", what, text);
      ++reports;
    };
    std::visit(platform::Overloaded{
                   [&](const event::CycleComplete&) { evaluate(); },
                   [&](const event::PollWriteFailed& f) { print("output error", f.text.c_str()); },
                   [&](const event::RecordingFailed&) { print("write error", ""); },
                   [&](const event::Status& s) { print("status", s.text.c_str()); },
                   [&](const event::PortSilent& s) { print("message", s.text.c_str()); },
                   [&](const event::InstrumentReport& r) { print("message", r.text.c_str()); },
                   [](const auto&) {},  // new samples, markers and redraws
               },
               e);
  }
  long evaluations = 0;
  long samples = 0;
  int reports = 0;
  std::function<void()> onSample;

 private:
  void evaluate() {
    if (!session_.evaluate()) return;
    ++evaluations;
    if (!session_.evaluator().noValuesShown()) ++samples;
    if (onSample) onSample();
    session_.acquisition().timerTick();
  }
  MeasurementSession& session_;
};

long residentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

bool parseLong(const std::string& text, long low, long high, long& out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < low || v > high) return false;
  out = v;
  return true;
}

int usage() {
  std::fprintf(
      stderr,
      "usage: velquor-soak run --port N=PATH... --meter N=TYPE... --record FILE --csv FILE "
      "[--samples N | --seconds S] [--capacity C] [--csv-every S]\n"
      "       velquor-soak check FILE --samples N\n");
  return 2;
}

int run(const std::vector<std::string>& rawArgs) {
  platform::PortPaths paths;
  const platform::PortArguments portArgs =
      platform::applyPortArguments(rawArgs, paths, Language::English);
  if (!portArgs.ok) {
    std::fprintf(stderr, "velquor-soak: %s\n", portArgs.error.c_str());
    return usage();
  }
  std::array<int, kPortCount> types{};
  std::string record, csvPath;
  long samplesWanted = 0, secondsWanted = 0, capacity = kMaxCapacity, csvEvery = 2;
  const std::vector<std::string>& args = portArgs.others;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) return usage();
    const std::string& v = args[++i];
    long n = 0;
    if (a == "--meter") {
      const std::size_t eq = v.find('=');
      long port = 0;
      if (eq == std::string::npos || !parseLong(v.substr(0, eq), 1, kPortCount, port) ||
          !parseLong(v.substr(eq + 1), 0, meter::Count - 1, n))
        return usage();
      types[port - 1] = static_cast<int>(n);
    } else if (a == "--record") {
      record = v;
    } else if (a == "--csv") {
      csvPath = v;
    } else if (a == "--samples" && parseLong(v, 1, 1'000'000'000, n)) {
      samplesWanted = n;
    } else if (a == "--seconds" && parseLong(v, 1, 1'000'000, n)) {
      secondsWanted = n;
    } else if (a == "--capacity" && parseLong(v, kMinCapacity, kMaxCapacity, n)) {
      capacity = n;
    } else if (a == "--csv-every" && parseLong(v, 1, 3600, n)) {
      csvEvery = n;
    } else {
      return usage();
    }
  }
  if (record.empty() || csvPath.empty() || (samplesWanted == 0) == (secondsWanted == 0))
    return usage();
  std::FILE* csv = std::fopen(csvPath.c_str(), "w");
  if (csv == nullptr) {
    std::fprintf(stderr, "velquor-soak: %s: %s\n", csvPath.c_str(),
                 platform::errnoText(errno).c_str());
    return 1;
  }
  std::fprintf(csv, "seconds,samples,ring_count,rss_kib\n");

  Tables tables;
  if (!tables.ring.allocate(static_cast<int32_t>(capacity))) {
    std::fprintf(stderr, "velquor-soak: no memory for the ring\n");
    return 1;
  }
  int32_t rate = kSoakRateMs;
  platform::Clock& clock = platform::systemClock();
  tables.ring.reset(rate, clock.now());
  Catalogue catalogue;
  catalogue.applyLanguage(Language::English);
  platform::MessageQueue queue;
  SoakEvents* soak = nullptr;  // set once the session is made
  QueuedEvents events(queue, [&soak](const SessionEvent& e) {
    if (soak != nullptr) soak->handle(e);
  });
  platform::HeadlessLoop loop(queue);
  std::unique_ptr<platform::UiTimer> pollTimer = loop.makeTimer();
  SoakUi ui;
  fakes::ScriptedAcquisitionDialogs dialogs;
  fakes::ScriptedGraphDialogs graphDialogs;
  RecordingWriter recorder(tables, catalogue, clock, platform::posixFileSystem(), rate);
  tables.chartViewExists = true;
  WorkerTiming timing;
  timing.lineCheckPause = std::chrono::milliseconds(20);
  MeasurementSession session({.tables = tables,
                              .catalogue = catalogue,
                              .events = events,
                              .clock = clock,
                              .ui = ui,
                              .pollTimer = *pollTimer,
                              .openPort = devicePortOpener(paths, catalogue),
                              .dialogs = dialogs,
                              .graphDialogs = graphDialogs,
                              .updateRateMs = rate,
                              .timing = timing,
                              .recorder = &recorder,
                              .releaseSenders = [&queue] { queue.shutdown(); }});
  SoakEvents frame(session);
  soak = &frame;
  applyMeterTypes(tables, events, types);
  if (!saveOnFile(recorder, ui, record, platform::CreateMode::Replace)) {
    std::fprintf(stderr, "velquor-soak: %s\n", ui.statusText(0).c_str());
    return 1;
  }

  session.startThreads();
  if (session.start() != StartResult::Running) {
    std::fprintf(stderr, "velquor-soak: the measurement did not start: %s\n",
                 ui.statusText(0).c_str());
    session.shutdown();
    return 1;
  }
  const auto begin = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  };
  auto writeCsv = [&] {
    std::fprintf(csv, "%.1f,%ld,%d,%ld\n", elapsed(), frame.samples, tables.ring.count(),
                 residentKib());
    std::fflush(csv);
  };
  writeCsv();
  frame.onSample = [&] {
    if (samplesWanted > 0 && frame.samples >= samplesWanted) loop.quit();
  };
  std::unique_ptr<platform::UiTimer> sampler = loop.makeTimer();
  sampler->start(static_cast<int>(csvEvery * 1000), [&] {
    writeCsv();
    if (secondsWanted > 0 && elapsed() >= static_cast<double>(secondsWanted)) loop.quit();
  });
  loop.run();
  writeCsv();

  const bool acknowledged = session.stop();
  const double seconds = elapsed();
  session.shutdown();
  queue.dispatchPending();
  std::fclose(csv);
  const int reports = ui.reports + frame.reports + (acknowledged ? 0 : 1);
  std::printf("samples %ld evaluations %ld seconds %.1f ring %d reports %d\n", frame.samples,
              frame.evaluations, seconds, tables.ring.count(), reports);
  return reports == 0 ? 0 : 1;
}

// --- check ---

using TimeKey = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>;

TimeKey keyOf(const RecordedTime& t) {
  return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millis};
}

int check(const std::vector<std::string>& args) {
  long expected = -1;
  if (args.size() != 3 || args[1] != "--samples" || !parseLong(args[2], 0, 1'000'000'000, expected))
    return usage();
  platform::OpenResult opened = platform::posixFileSystem().openForReading(args[0]);
  if (!opened.file) {
    std::fprintf(stderr, "velquor-soak: %s\n",
                 platform::fileErrorText(opened.error, Language::English).c_str());
    return 1;
  }
  RecordingReader reader;
  reader.attach(opened.file.get());
  reader.setLanguage(Language::English);
  reader.restart(0);
  long series = 0, configs = 0, graphs = 0, lines = 0, incomplete = 0, outOfOrder = 0, other = 0;
  std::optional<TimeKey> last;
  for (;;) {
    const int c = reader.readChar();
    if (c == kEndOfFile) break;
    LineResult r = LineResult::Done;
    switch (c) {
      case 'U': {
        RecordedTime time;
        int32_t interval = 0;
        r = reader.readSeries(time, interval);
        ++series;
        break;
      }
      case 'C': {
        int32_t port = 0, type = 0;
        r = reader.readConfig(port, type);
        ++configs;
        break;
      }
      case 'K': {
        GraphLine line;
        r = reader.readGraph(line);
        ++graphs;
        break;
      }
      case 'M': {
        SampleLine line;
        r = reader.readSample(line);
        ++lines;
        bool all = r == LineResult::Done;
        for (bool v : line.valid) all = all && v;
        if (!all) {
          if (incomplete < 5) std::printf("incomplete M line %ld\n", lines);
          ++incomplete;
          break;
        }
        const TimeKey key = keyOf(line.time);
        if (last && key < *last) {
          if (outOfOrder < 5) std::printf("M line %ld is earlier than the one before\n", lines);
          ++outOfOrder;
        }
        last = key;
        break;
      }
      case '\n':
      case '\r':
        break;
      default:
        ++other;
        reader.skipLine();
        break;
    }
    if (r != LineResult::Done) ++other;
  }
  std::printf("U %ld C %ld K %ld M %ld incomplete %ld out_of_order %ld unreadable %ld\n", series,
              configs, graphs, lines, incomplete, outOfOrder, other);
  const bool ok = series == 1 && configs == kPortCount && graphs == kPortCount &&
                  lines == expected && incomplete == 0 && outOfOrder == 0 && other == 0;
  if (!ok) std::printf("expected U 1 C 4 K 4 M %ld, all complete and in order\n", expected);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace vq

int main(int argc, char** argv) {
  if (argc < 2) return vq::usage();
  const std::vector<std::string> args(argv + 2, argv + argc);
  const std::string command = argv[1];
  if (command == "run") return vq::run(args);
  if (command == "check") return vq::check(args);
  return vq::usage();
}
