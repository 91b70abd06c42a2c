/*
 * Judges from a few blocking reads whether a meter is on the line. One probe sends a poll and
 * counts the answer bytes, the other samples a stream that comes unasked. Both ask `stopping`
 * before they judge what a read brought, so a stop wins over a result.
 */
#include "acquisition/DetectProbes.h"

#include <algorithm>
#include <array>

#include "acquisition/PollByte.h"

namespace vq {

ProbeResult probeMetrixAnswer(platform::SerialPort& port, const StopCheck& stopping) {
  const platform::IoResult written = port.write(&kPollByte, 1);
  if (stopping()) return ProbeResult::Stopped;
  if (written.count == 0) return ProbeResult::NotFound;
  int counted = 0;
  while (counted < kMetrixProbeMaximum) {
    uint8_t byte = 0;
    const platform::IoResult r = port.read(&byte, 1);
    if (stopping()) return ProbeResult::Stopped;
    if (r.count == 0 || !isAnswerByte(byte)) break;
    ++counted;
    // The CR has been counted by now, so four characters and a CR just reach the minimum of 5.
    if (byte == 0x0D) break;
  }
  return counted >= kMetrixProbeMinimum ? ProbeResult::Found : ProbeResult::NotFound;
}

platform::IoResult readStreamCheck(platform::SerialPort& port, uint8_t* buffer, std::size_t count) {
  const platform::IoResult first = port.read(buffer, count);
  // Silence returns at once instead of costing a second time-out. A timed-out read of 5 bytes is
  // read again, over the same buffer.
  if (first.count == 0 || first.count >= kGdm705CheckMinimum ||
      first.status != platform::IoStatus::TimedOut)
    return first;
  return port.read(buffer, count);
}

ProbeResult checkGdm705Data(platform::SerialPort& port, const StopCheck& stopping) {
  std::array<uint8_t, kGdm705CheckBytes> buffer{};
  for (int attempt = 0; attempt < kGdm705CheckReads; ++attempt) {
    const platform::IoResult r = readStreamCheck(port, buffer.data(), buffer.size());
    if (stopping()) return ProbeResult::Stopped;
    const std::size_t n = std::min(r.count, buffer.size());
    if (n < kGdm705CheckMinimum) return ProbeResult::NotFound;
    if (std::all_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n),
                    isGdm705DataByte)) {
      return ProbeResult::Found;
    }
  }
  return ProbeResult::NotFound;
}

}  // namespace vq
