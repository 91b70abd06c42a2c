#pragma once
// The demo start (--demo): one simulated meter of each protocol family on a pseudo-terminal per
// port, with moving values, reached through symbolic links COM1..COM4 in a private folder:
//   COM1 Metrix 3 3/4, DC volts, sine        COM2 Metrix 4 1/2, ohms, ramp
//   COM3 VC 506, AC volts, noise             COM4 GDM 705, temperature, sine
// The demo keeps its settings in a profile of its own, so a user's real settings stay untouched;
// on its first start the four meters are assigned and get their graphs (the meter assignment's
// flow), so pressing Start shows live values at once.
//
// Ownership and threads: the application owns the meters from before the frame is created until
// after it is gone (the destructor stops them and removes the links). User-interface thread.
// Running meters are also stopped by exit() (Qt's own end when the X11 connection breaks, for
// one): their threads read static tables that exit() destroys.

#include <QTemporaryDir>
#include <array>
#include <memory>
#include <string>

#include "core/Tables.h"
#include "platform/PortPaths.h"
#include "sim/SimulatedMeter.h"

namespace vq {

class DemoMeters {
 public:
  DemoMeters();
  ~DemoMeters();

  // Starts the four meters; false with `error` when a terminal could not be made.
  bool start(std::string& error);
  void stop();

  // COM1..COM4 point at the meters' links.
  void applyPaths(platform::PortPaths& paths) const;
  std::string path(int port) const;
  SimulatedMeter* meter(int port) const { return meters_[port].get(); }

  // The meter types the first start assigns (MeterType codes, COM1..COM4).
  static std::array<int, kPortCount> meterTypes();
  // The options of each meter (the velquor-sim syntax, docs/simulator.md).
  static const char* meterOptions(int port);
  // $XDG_CONFIG_HOME/Orbanel/velquor-demo.ini (~/.config when the variable is unset).
  static std::string profilePath();

 private:
  static void stopAllAtExit();

  QTemporaryDir dir_;
  std::array<std::unique_ptr<SimulatedMeter>, kPortCount> meters_;
  DemoMeters* nextRunning_ = nullptr;  // the list stopAllAtExit() walks
  bool running_ = false;
};

}  // namespace vq
