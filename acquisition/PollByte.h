#pragma once
// The poll byte "D" that asks a 1200-baud meter for one frame, and its write with retries as the
// poll timer, the monitor, the fast-rate cycle and setUpdateRate do it.
// Any thread (SerialPort serialises concurrent writes).

#include <cstdint>
#include <string_view>

#include "core/Tables.h"
#include "platform/SerialPort.h"

namespace vq {

inline constexpr uint8_t kPollByte = 'D';
// Failed writes in a row after which a poll is given up.
inline constexpr int kPollWriteAttempts = 7;

// One write of the poll byte; true when it went out.
bool writePollByteOnce(platform::SerialPort* port);
// One write of a port's poll: the poll byte, or a SCPI meter's query line; true when it all went
// out.
bool writePollOnce(platform::SerialPort* port, std::string_view poll);

// Up to `attempts` writes until one goes out; `writeOk` of the record is set before each write and
// cleared after each failed one. A null port fails every attempt. True when the byte went out.
bool writePollByte(PortRecord& record, platform::SerialPort* port,
                   int attempts = kPollWriteAttempts);
// Likewise with a port's own poll.
bool writePoll(PortRecord& record, platform::SerialPort* port, std::string_view poll,
               int attempts = kPollWriteAttempts);

}  // namespace vq
