/*
 * Turns a lookup from port index to path into an opener, asking the lookup afresh at each open.
 */
#include "acquisition/DetectPortOpener.h"

#include <cerrno>
#include <utility>

#include "platform/PosixSerialPort.h"

namespace vq {

PortOpener makeDevicePortOpener(std::function<std::string(int port)> pathOf) {
  return [pathOf = std::move(pathOf)](int port,
                                      std::string& error) -> std::shared_ptr<platform::SerialPort> {
    const std::string path = pathOf(port);
    // An empty path counts as a missing device: the caller gets ENOENT and no open is tried.
    if (path.empty()) {
      error = std::to_string(ENOENT);
      return nullptr;
    }
    platform::OpenResult opened = platform::openPort(path);
    if (!opened.port) error = std::to_string(opened.error);
    return std::move(opened.port);
  };
}

}  // namespace vq
