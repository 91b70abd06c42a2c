#pragma once
// The service manager's side of `log` (velquor-log@.service is Type=notify): READY once the
// measurement runs, the watchdog fed from the run's own loop, STOPPING at the end, and a status
// line. Built without libsystemd, or run outside a service, every call does nothing.
//
// Threads: the user-interface thread.

#include <chrono>
#include <string>

namespace vq::tool {

// True when this build talks to the service manager at all (built with libsystemd).
bool serviceNotifyBuilt();
void notifyReady(const std::string& status);
void notifyStatus(const std::string& status);
void notifyStopping();
// How often the watchdog wants to be fed (half the unit's WatchdogSec=); zero: no watchdog.
std::chrono::milliseconds watchdogPeriod();
void feedWatchdog();

}  // namespace vq::tool
