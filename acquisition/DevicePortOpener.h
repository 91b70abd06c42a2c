#pragma once
// The PortOpener of the program: COM1..COM4 are the device paths of a PortPaths, opened with the
// termios backend, or a network connection for a "tcp://" path (platform/TcpPort.h). Ownership:
// `paths` and `catalogue` must outlive the opener (the path and the language are taken at each
// open). Threads: as the caller of the opener.

#include "acquisition/Connection.h"
#include "platform/PortPaths.h"

namespace vq {

PortOpener devicePortOpener(const platform::PortPaths& paths, const Catalogue& catalogue);

}  // namespace vq
