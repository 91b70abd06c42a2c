#include "acquisition/FrameReader.h"

#include <algorithm>
#include <cstring>

#include "acquisition/ScpiExchange.h"
#include "core/Decoder.h"
#include "platform/LineVariants.h"

namespace vq {

using platform::IoResult;
using platform::IoStatus;
using platform::SerialPort;

bool FrameReader::read(int meterType, SerialPort& port, const std::atomic<bool>& stopRequested) {
  const MeterRow* row = meterRow(meterType);
  if (row == nullptr) return false;
  switch (row->frameRule) {
    case FrameRule::FixedCr:
      return readMetrix(meterType, port, stopRequested);
    case FrameRule::NewestLine:
      return readVc506(port, stopRequested);
    case FrameRule::StxEtx:
      return readGdm705(port, stopRequested);
    case FrameRule::ScpiLine:
      return readScpi(port);
  }
  return false;
}

bool FrameReader::readMetrix(int meterType, SerialPort& port,
                             const std::atomic<bool>& stopRequested) {
  constexpr std::size_t kLength = kMetrixFrameLength;
  std::fill(frame_.begin() + kLength, frame_.end(), uint8_t{0});
  const IoResult first = port.read(frame_.data(), kLength);
  std::size_t held = first.count;
  const bool whole = first.status == IoStatus::Complete && held == kLength;
  if (stopRequested.load()) {
    std::fill(frame_.begin() + static_cast<std::ptrdiff_t>(held), frame_.end(), uint8_t{0});
    return whole;
  }
  // A frame is the 14 bytes that end with its CR, whatever its first byte (a Metrix 4 1/2 may
  // send a blank function code). What lies up to a CR inside the bytes held belongs to something
  // earlier; the bytes after it begin the frame. Without a CR, the newest 13 bytes may begin it.
  // 14 bytes up to a CR that do not decode, with more bytes waiting behind them, are line noise
  // that happened to hold a CR: the answer is still to come.
  const auto complete = [&] {
    if (held != kLength || frame_[kLength - 1] != platform::kCr) return false;
    return decode(meterType, frame_, countRangeOf(meterType)).valid ||
           port.bytesInInputQueue() == 0;
  };
  // A line that has sent two frame lengths without a frame sends none (a stream without CRs):
  // the read ends. Bytes already waiting (a flood before the frame) are passed over all the same.
  std::size_t waitedFor = held;
  while (held > 0 && !complete() && waitedFor < 2 * kLength) {
    std::size_t keep = held;
    for (std::size_t i = held; i-- > 0;) {
      if (frame_[i] == platform::kCr) {
        keep = held - i - 1;
        break;
      }
    }
    if (keep == kLength) keep = kLength - 1;
    std::memmove(frame_.data(), frame_.data() + (held - keep), keep);
    held = keep;
    // Byte by byte while no CR has been seen, so that the read never runs past the frame's end.
    const std::size_t wanted = keep == kLength - 1 ? 1 : kLength - keep;
    const bool waiting = port.bytesInInputQueue() >= wanted;
    const IoResult more = port.read(frame_.data() + held, wanted);
    held += more.count;
    if (!waiting) waitedFor += more.count;
    if (more.count == 0) break;
  }
  // Nothing of an earlier frame may stand in for bytes that did not come.
  std::fill(frame_.begin() + static_cast<std::ptrdiff_t>(held), frame_.end(), uint8_t{0});
  return held == kLength && frame_[kLength - 1] == platform::kCr;
}

bool FrameReader::dropAllButNewest(SerialPort& port, std::size_t keep) {
  // Taking the oldest waiting bytes instead would hand in old frames for as long as the backlog
  // lasts (the input queue holds up to 64 KiB).
  bool dropped = false;
  for (std::size_t waiting = port.bytesInInputQueue(); waiting > keep;
       waiting = port.bytesInInputQueue()) {
    const std::size_t older = std::min(waiting - keep, scratch_.size());
    if (port.read(scratch_.data(), older).count == 0) break;
    dropped = true;
  }
  return dropped;
}

bool FrameReader::readVc506(SerialPort& port, const std::atomic<bool>& stopRequested) {
  port.waitForEventChar(SerialPort::kNoLimit);
  if (stopRequested.load()) return false;
  // The answer to this poll is the newest line, not an old one from line noise or extra polls.
  dropAllButNewest(port, scratch_.size());
  const std::size_t wanted = std::min(port.bytesInInputQueue(), scratch_.size());
  std::size_t count = 0;
  if (wanted > 0) count = port.read(scratch_.data(), wanted).count;

  // [begin, end): the newest line with its CR, at most kVc506ReadLimit bytes of it; without a CR,
  // the last bytes read.
  std::size_t end = count;
  while (end > 0 && scratch_[end - 1] != platform::kCr) --end;
  const bool cr = end > 0;
  if (!cr) end = count;
  std::size_t begin = cr ? end - 1 : end;
  while (begin > 0 && scratch_[begin - 1] != platform::kCr && end - begin < kVc506ReadLimit)
    --begin;

  while (begin < end && scratch_[begin] < 0x20 && end - begin > 5) ++begin;
  const std::size_t length = end - begin;
  std::copy_n(scratch_.begin() + static_cast<std::ptrdiff_t>(begin), length, frame_.begin());
  // The decoder looks for the CR; nothing of a longer earlier line may stand behind it.
  std::fill(frame_.begin() + static_cast<std::ptrdiff_t>(length), frame_.end(), uint8_t{0});
  return cr && length >= 1;
}

bool FrameReader::readGdm705(SerialPort& port, const std::atomic<bool>& stopRequested) {
  port.waitForEventChar(SerialPort::kNoLimit);
  if (stopRequested.load()) return false;
  // The meter streams and nobody reads between polls: at slow rates the frames of a whole
  // interval wait, and the reading is the newest of them. The head kept from the last read
  // goes before what waits, unless bytes between the two were dropped.
  if (dropAllButNewest(port, scratch_.size() - headLength_)) headLength_ = 0;
  std::copy_n(head_.begin(), headLength_, scratch_.begin());
  const std::size_t wanted = std::min(port.bytesInInputQueue(), scratch_.size() - headLength_);
  std::size_t count = headLength_;
  headLength_ = 0;
  if (wanted > 0) count += port.read(scratch_.data() + count, wanted).count;

  constexpr std::size_t kPayload = kGdm705PayloadLength;
  std::size_t etx = count;  // count: none found
  for (std::size_t e = count; e-- > kPayload;) {
    if (scratch_[e] == platform::kEtx) {
      etx = e;
      break;
    }
  }
  if (etx == count) {
    frame_.fill(0);
    return false;
  }
  if (etx >= kPayload + 1 && scratch_[etx - kPayload - 1] == platform::kStx) {
    std::copy_n(scratch_.begin() + static_cast<std::ptrdiff_t>(etx - kPayload), kPayload,
                frame_.begin());
    std::fill(frame_.begin() + kPayload, frame_.end(), uint8_t{0});
    // What came after the ETX begins the next frame, as long as it can be one.
    const std::size_t after = count - etx - 1;
    if (after <= head_.size()) {
      std::copy_n(scratch_.begin() + static_cast<std::ptrdiff_t>(etx + 1), after, head_.begin());
      headLength_ = after;
    }
    return true;
  }
  // An ETX without its STX: skip to the next ETX so that the next read begins with a frame.
  frame_.fill(0);
  for (;;) {
    uint8_t byte = 0;
    if (port.read(&byte, 1).count != 1 || byte == platform::kEtx) break;
  }
  return false;
}

bool FrameReader::readScpi(SerialPort& port) {
  frame_.fill(0);
  const ScpiLine line = readScpiLine(port, scpi_.limit);
  if (line.end != LineEnd::Line) return false;
  frame_ = scpi::scpiFrame(*scpi_.function, scpi_.rangeExponent, line.text);
  // The frame holds the answer with a NUL after it; a longer line is no answer of a meter.
  if (line.text.size() >= frame_.size() - 2) return false;
  return scpi::readingOfAnswer(line.text, *scpi_.function, countRangeOf(meter::Scpi),
                               scpi_.rangeExponent)
             .answer != scpi::Answer::NoNumber;
}

}  // namespace vq
