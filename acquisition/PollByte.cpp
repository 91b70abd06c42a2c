/*
 * Writes a poll to a port and repeats it after a failure, keeping the record's writeOk in step
 * with the latest attempt. The byte versions wrap kPollByte in a one-character view and share the
 * code of the general ones.
 */
#include "acquisition/PollByte.h"

namespace vq {

bool writePollOnce(platform::SerialPort* port, std::string_view poll) {
  if (port == nullptr || poll.empty()) return false;
  const platform::IoResult r =
      port->write(reinterpret_cast<const uint8_t*>(poll.data()), poll.size());
  // A write that completes short counts as failed, so a retry sends the whole poll again.
  return r.status == platform::IoStatus::Complete && r.count == poll.size();
}

bool writePollByteOnce(platform::SerialPort* port) {
  return writePollOnce(port, std::string_view(reinterpret_cast<const char*>(&kPollByte), 1));
}

bool writePoll(PortRecord& record, platform::SerialPort* port, std::string_view poll,
               int attempts) {
  for (int failures = 0; failures < attempts; ++failures) {
    record.writeOk.store(true);
    if (writePollOnce(port, poll)) return true;
    record.writeOk.store(false);
  }
  return false;
}

bool writePollByte(PortRecord& record, platform::SerialPort* port, int attempts) {
  return writePoll(record, port, std::string_view(reinterpret_cast<const char*>(&kPollByte), 1),
                   attempts);
}

}  // namespace vq
