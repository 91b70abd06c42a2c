#include "acquisition/DevicePortOpener.h"

#include "platform/PosixSerialPort.h"

namespace vq {

PortOpener devicePortOpener(const platform::PortPaths& paths, const Catalogue& catalogue) {
  return [&paths, &catalogue](int port, std::string& error) -> std::shared_ptr<platform::SerialPort> {
    platform::PortOpenResult r = platform::openPort(paths.path(port));
    if (!r.port) error = systemErrorDetail(catalogue.language(), r.error);
    return r.port;
  };
}

}  // namespace vq
