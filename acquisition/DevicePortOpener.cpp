/*
 * Picks the backend from the path at each open: network for a TCP path, serial device otherwise.
 * Both give the same result type, so a failure becomes error text in one place.
 */
#include "acquisition/DevicePortOpener.h"

#include "platform/PosixSerialPort.h"
#include "platform/TcpPort.h"

namespace vq {

PortOpener devicePortOpener(const platform::PortPaths& paths, const Catalogue& catalogue) {
  return
      [&paths, &catalogue](int port, std::string& error) -> std::shared_ptr<platform::SerialPort> {
        const std::string path = paths.path(port);
        platform::PortOpenResult r =
            platform::isTcpPath(path) ? platform::openTcpPort(path) : platform::openPort(path);
        if (!r.port) error = openErrorDetail(catalogue.language(), r.error);
        return r.port;
      };
}

}  // namespace vq
