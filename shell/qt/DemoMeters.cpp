#include "shell/qt/DemoMeters.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdlib>
#include <mutex>

#include "sim/SimOptions.h"

namespace vq {

namespace {

// Values move slowly enough to follow at one sample a second and fast enough to see at 250 ms.
// The GDM 705 streams frames back to back at line speed, as the real meter does: the graphics
// mode's data check ends a read at a 100 ms gap and would mostly see the pauses of a paced stream.
// Its sine's period therefore counts frames of about 27 ms: 8860 of them take four minutes.
constexpr const char* kOptions[kPortCount] = {
    "metrix375:function=DC,wave=sine,value=1.5,amplitude=1.2,period=60",
    "metrix45:function=OH,wave=ramp,value=1000,amplitude=800,period=90",
    "vc506:function=AC,wave=noise,value=230,amplitude=3,seed=7",
    "gdm705:function=TEMP,wave=sine,value=22,amplitude=4,period=8860,interval_ms=0",
};

// The demo meters that run now. Nothing here has a destructor that exit() would run.
std::mutex runningMutex;
DemoMeters* firstRunning = nullptr;
bool exitHookInstalled = false;

}  // namespace

void DemoMeters::stopAllAtExit() {
  for (;;) {
    DemoMeters* demo = nullptr;
    {
      std::lock_guard lock(runningMutex);
      demo = firstRunning;
    }
    if (demo == nullptr) return;
    demo->stop();
  }
}

DemoMeters::DemoMeters() : dir_(QDir::tempPath() + QStringLiteral("/velquor-demo-XXXXXX")) {}

DemoMeters::~DemoMeters() { stop(); }

bool DemoMeters::start(std::string& error) {
  if (!dir_.isValid()) {
    error = "cannot make a folder for the demo ports: " + dir_.errorString().toStdString();
    return false;
  }
  for (int p = 0; p < kPortCount; ++p) {
    SimOptions options;
    if (!parseSimOptions(kOptions[p], options, error)) return false;
    const std::string link =
        dir_.filePath(QStringLiteral("COM%1").arg(p + 1)).toLocal8Bit().toStdString();
    meters_[p] = std::make_unique<SimulatedMeter>(options, link);
    if (!meters_[p]->start(error)) {
      error = "COM" + std::to_string(p + 1) + ": " + error;
      stop();
      return false;
    }
  }
  std::lock_guard lock(runningMutex);
  // Installed after the meters' first start, so that it runs before the destructors of the
  // tables made before it.
  if (!exitHookInstalled) exitHookInstalled = std::atexit(stopAllAtExit) == 0;
  nextRunning_ = firstRunning;
  firstRunning = this;
  running_ = true;
  return true;
}

void DemoMeters::stop() {
  {
    std::lock_guard lock(runningMutex);
    if (running_) {
      DemoMeters** link = &firstRunning;
      while (*link != this) link = &(*link)->nextRunning_;
      *link = nextRunning_;
      nextRunning_ = nullptr;
      running_ = false;
    }
  }
  for (auto& meter : meters_) {
    if (meter) meter->stop();
    meter.reset();
  }
}

void DemoMeters::applyPaths(platform::PortPaths& paths) const {
  for (int p = 0; p < kPortCount; ++p) {
    if (meters_[p]) paths.setPath(p, meters_[p]->path());
  }
}

std::string DemoMeters::path(int port) const {
  return port >= 0 && port < kPortCount && meters_[port] ? meters_[port]->path() : std::string();
}

std::array<int, kPortCount> DemoMeters::meterTypes() {
  return {meter::Metrix375, meter::Metrix45, meter::Vc506, meter::Gdm705};
}

const char* DemoMeters::meterOptions(int port) {
  return port >= 0 && port < kPortCount ? kOptions[port] : "";
}

std::string DemoMeters::profilePath() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return (config + QStringLiteral("/Orbanel/velquor-demo.ini")).toLocal8Bit().toStdString();
}

}  // namespace vq
