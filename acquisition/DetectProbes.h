#pragma once
// The line probes of the detection, and the GDM 705 data check that the graphics mode shares
// with it. Each runs on an open, configured and drained connection and blocks for at most a few
// read time-outs; `stopping` is asked after every blocking call, and a true answer ends the probe
// at once (Stopped).
//
// Threads: the thread that owns the connection at the time (detect thread or user-interface
// thread); no state of their own.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/SerialPort.h"

namespace vq {

using StopCheck = std::function<bool()>;

enum class ProbeResult { NotFound, Found, Stopped };

// The data check of a GDM 705 reads 26 bytes; a sending meter gives at least 8 of them.
inline constexpr std::size_t kGdm705CheckBytes = 26;
inline constexpr std::size_t kGdm705CheckMinimum = 8;
inline constexpr int kGdm705CheckReads = 4;
inline constexpr int kMetrixProbeMinimum = 5;
inline constexpr int kMetrixProbeMaximum = 16;

// A byte that a 1200-baud meter's answer may hold: 0x0A..0x0D or 0x20..0x7A.
constexpr bool isAnswerByte(uint8_t b) {
  return (b >= 0x0A && b <= 0x0D) || (b >= 0x20 && b <= 0x7A);
}
// A byte of a GDM 705 frame stream: STX, ETX or 0x20..0x7A.
constexpr bool isGdm705DataByte(uint8_t b) {
  return b == 0x02 || b == 0x03 || (b >= 0x20 && b <= 0x7A);
}

// The 1200-baud probe: writes the poll byte and counts the answer bytes read one at a time, up to
// a CR, a byte that does not count, a read without a byte or the 16th counted byte. Found when at
// least 5 counted. Needs the detection's 1200-baud time-outs.
ProbeResult probeMetrixAnswer(platform::SerialPort& port, const StopCheck& stopping);

// One read of the data check of a meter that sends by itself. A drain just before may land
// inside a frame: a read that brings only its tail (some bytes, fewer than the minimum, ended by
// the pause before the next frame) is followed by one more, which then begins with a frame.
platform::IoResult readStreamCheck(platform::SerialPort& port, uint8_t* buffer, std::size_t count);

// Up to four reads of 26 bytes (readStreamCheck): NotFound as soon as a read brings fewer than 8,
// Found as soon as every byte of a read is a GDM 705 data byte.
ProbeResult checkGdm705Data(platform::SerialPort& port, const StopCheck& stopping);

}  // namespace vq
