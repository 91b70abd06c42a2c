#pragma once
// How the detection and the graphics mode open port index 0..3 (COM1..COM4): a function, so that
// tests hand in pseudo-terminals. On failure it returns null and puts the system error code in
// decimal into `error` (the callers that report it append that number to the catalogue text and
// look up what it means themselves).
//
// Threads: an opener may be called from the user-interface thread and the detect thread, though
// never for the same port at once; what it captures must allow that.

#include <functional>
#include <memory>
#include <string>

#include "platform/SerialPort.h"

namespace vq {

using PortOpener = std::function<std::shared_ptr<platform::SerialPort>(int port, std::string& error)>;

// Opens the device that `pathOf(port)` names (platform::openPort). `pathOf` must be safe to call
// from the threads above (e.g. a copy of the port paths).
PortOpener makeDevicePortOpener(std::function<std::string(int port)> pathOf);

}  // namespace vq
