// velquor-sim: simulated meters on pseudo-terminals, for trying the program without hardware.
// Prints one line per meter with its device (and link), runs until SIGINT or SIGTERM, then
// removes its links. SIGUSR1 makes every GDM 705 send a screen block.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/MeterTraits.h"
#include "sim/Pty.h"
#include "sim/ScpiSimulator.h"
#include "sim/SimCommandLine.h"
#include "sim/SimulatedMeter.h"

namespace {

void announce(size_t index, const vq::SimMeterArgument& arg, const std::string& device,
              bool again) {
  std::printf("meter %zu %s device %s", index + 1, vq::meterTraits(arg.options.meterType)->key,
              device.c_str());
  if (!arg.link.empty()) std::printf(" link %s", arg.link.c_str());
  std::printf("%s\n", again ? " reappeared" : "");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  vq::SimCommandLine cmd;
  std::string error;
  if (!vq::parseSimCommandLine(std::vector<std::string>(argv + 1, argv + argc), cmd, error)) {
    std::fprintf(stderr, "velquor-sim: %s\n%s\n", error.c_str(), vq::simUsage());
    return 2;
  }
  if (cmd.help) {
    std::fputs(vq::simHelp(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (cmd.version) {
    std::printf("velquor-sim %s\n", VQ_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  // The meters' threads inherit this mask, so the signals reach only sigwait below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::vector<std::unique_ptr<vq::SimulatedMeter>> meters;
  std::vector<std::unique_ptr<vq::ScpiSimulator>> scpiMeters;
  struct Link {
    std::string path, target;
  };
  std::vector<Link> links;
  for (size_t i = 0; i < cmd.meters.size(); ++i) {
    const vq::SimMeterArgument& arg = cmd.meters[i];
    if (arg.scpi) {
      auto meter = std::make_unique<vq::ScpiSimulator>(*arg.scpi);
      if (!meter->start(error) ||
          (!arg.link.empty() && !vq::pointLink(arg.link, meter->path(), error))) {
        std::fprintf(stderr, "velquor-sim: --meter %s: %s\n", arg.given.c_str(), error.c_str());
        for (const Link& l : links) vq::removeLink(l.path, l.target);
        return 1;
      }
      std::printf("meter %zu scpi %s %s", i + 1, arg.scpi->pty ? "device" : "address",
                  meter->path().c_str());
      if (!arg.link.empty()) {
        std::printf(" link %s", arg.link.c_str());
        links.push_back({arg.link, meter->path()});
      }
      std::printf("\n");
      std::fflush(stdout);
      scpiMeters.push_back(std::move(meter));
      continue;
    }
    auto meter = std::make_unique<vq::SimulatedMeter>(arg.options, arg.link);
    meter->setPathListener([i, arg, first = true](const std::string& device) mutable {
      announce(i, arg, device, !first);
      first = false;
    });
    if (!meter->start(error)) {
      std::fprintf(stderr, "velquor-sim: --meter %s: %s\n", arg.given.c_str(), error.c_str());
      for (const Link& l : links) vq::removeLink(l.path, l.target);
      return 1;  // the meters started so far stop and remove their links on the way out
    }
    meters.push_back(std::move(meter));
  }

  for (;;) {
    int sig = 0;
    if (sigwait(&signals, &sig) != 0) continue;
    if (sig == SIGUSR1) {
      for (auto& m : meters) m->sendScreen();
      continue;
    }
    break;
  }
  meters.clear();
  scpiMeters.clear();
  for (const Link& l : links) vq::removeLink(l.path, l.target);
  return 0;
}
