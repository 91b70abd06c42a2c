#pragma once
// What the benchmarks of a running measurement share: simulated meters in a child process (so
// that their work is not counted), a main frame that evaluates every completed cycle, and the
// process's CPU time.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "acquisition/DevicePortOpener.h"
#include "acquisition/MeasurementSession.h"
#include "acquisition/MeterAssignment.h"
#include "acquisition/testing/ScriptedDialogs.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/HeadlessLoop.h"
#include "platform/MessageBus.h"
#include "platform/MessageQueue.h"
#include "platform/PortPaths.h"
#include "platform/testing/ScriptedUi.h"
#include "sim/SimOptions.h"
#include "sim/SimulatedMeter.h"

namespace vq::bench {

// Four meters in a child process; their paths come back through a pipe, one per line.
class MeterProcess {
 public:
  explicit MeterProcess(const std::vector<std::string>& options) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      std::vector<std::unique_ptr<SimulatedMeter>> meters;
      std::string lines;
      for (const std::string& text : options) {
        SimOptions o;
        std::string error;
        if (!parseSimOptions(text, o, error)) _exit(2);
        meters.push_back(std::make_unique<SimulatedMeter>(o));
        if (!meters.back()->start(error)) _exit(3);
        lines += meters.back()->path() + "\n";
      }
      if (::write(fds[1], lines.data(), lines.size()) < 0) _exit(4);
      ::close(fds[1]);
      for (;;) pause();  // until the parent ends us
    }
    ::close(fds[1]);
    std::string got;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    for (std::size_t start = 0, end; (end = got.find('\n', start)) != std::string::npos;
         start = end + 1)
      paths_.push_back(got.substr(start, end - start));
  }
  ~MeterProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  pid_t pid_ = -1;
  std::vector<std::string> paths_;
};

class EvaluatingFrame : public platform::MessageHandler {
 public:
  explicit EvaluatingFrame(MeasurementSession& session) : session_(session) {}
  intptr_t handleMessage(const platform::Message& m) override {
    if (std::holds_alternative<platform::msg::Evaluate>(m) && session_.evaluate()) ++evaluations;
    return 0;
  }
  long evaluations = 0;

 private:
  MeasurementSession& session_;
};

// A measurement session on the four simulated meters at the fastest rate, each meter with a graph
// of its own, as the benchmarks measure it; the benchmark's thread runs its loop.
struct FastestRateSession {
  explicit FastestRateSession(const std::vector<std::string>& meterPaths) {
    for (int p = 0; p < kPortCount; ++p) paths.setPath(p, meterPaths[p]);
    tables.chartViewExists = true;
    tables.ring.reset(rate, platform::systemClock().now());
    queue.registerWindow(WindowId::MainFrame, &frame);
    applyMeterTypes(tables, views, {meter::Metrix35, meter::Metrix45, meter::Vc506, meter::Gdm705});
  }

  platform::MessageQueue queue;
  ViewRouter views{queue};
  platform::HeadlessLoop loop{queue};
  std::unique_ptr<platform::UiTimer> pollTimer = loop.makeTimer();
  Tables tables;
  Catalogue catalogue;
  platform::testing::ScriptedUi ui;
  fakes::ScriptedAcquisitionDialogs dialogs;
  fakes::ScriptedGraphDialogs graphDialogs;
  int32_t rate = 250;
  platform::PortPaths paths;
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
                              .releaseSenders = [this] { queue.shutdown(); }}};
  EvaluatingFrame frame{session};
};

inline double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace vq::bench
