#include "tools/velquor_tool/ServiceNotify.h"

#if VQ_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace vq::tool {

#if VQ_HAVE_SYSTEMD
bool serviceNotifyBuilt() { return true; }

void notifyReady(const std::string& status) { sd_notifyf(0, "READY=1\nSTATUS=%s", status.c_str()); }

void notifyStatus(const std::string& status) { sd_notifyf(0, "STATUS=%s", status.c_str()); }

void notifyStopping() { sd_notify(0, "STOPPING=1"); }

std::chrono::milliseconds watchdogPeriod() {
  uint64_t usec = 0;
  if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) return std::chrono::milliseconds(0);
  // Converts microseconds to milliseconds and halves them in one division: a limit of 30 s arrives
  // as 30000000 and gives 15000 ms.
  return std::chrono::milliseconds(usec / 2000);
}

void feedWatchdog() { sd_notify(0, "WATCHDOG=1"); }
#else
bool serviceNotifyBuilt() { return false; }
void notifyReady(const std::string&) {}
void notifyStatus(const std::string&) {}
void notifyStopping() {}
std::chrono::milliseconds watchdogPeriod() { return std::chrono::milliseconds(0); }
void feedWatchdog() {}
#endif

}  // namespace vq::tool
