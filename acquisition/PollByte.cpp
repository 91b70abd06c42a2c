#include "acquisition/PollByte.h"

namespace vq {

bool writePollByteOnce(platform::SerialPort* port) {
  if (port == nullptr) return false;
  const platform::IoResult r = port->write(&kPollByte, 1);
  return r.status == platform::IoStatus::Complete && r.count == 1;
}

bool writePollByte(PortRecord& record, platform::SerialPort* port, int attempts) {
  for (int failures = 0; failures < attempts; ++failures) {
    record.writeOk.store(true);
    if (writePollByteOnce(port)) return true;
    record.writeOk.store(false);
  }
  return false;
}

}  // namespace vq
