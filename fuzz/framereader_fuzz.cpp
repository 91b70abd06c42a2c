// The byte stream from a meter is outside input: whatever arrives, and however it is cut into
// reads, the frame reader must stay inside its buffers, and a frame it calls good must be a
// well-formed frame of that meter type made of bytes that arrived in that order.
//
// Input: the first byte chooses the meter type and seeds how the bytes arrive; the rest is the
// line.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "acquisition/FrameReader.h"
#include "core/Tables.h"
#include "platform/LineVariants.h"
#include "platform/SerialPort.h"

namespace {

using vq::platform::IoResult;
using vq::platform::IoStatus;

void require(bool ok) {
  if (!ok) __builtin_trap();
}

// Bytes arrive in pseudo-random bursts; a read takes what has arrived, as a read that ends at the
// interval time-out does. The wait for the event character lets bursts arrive until one holds it
// or the line has nothing more (then the port is interrupted, as stop would do).
class StreamPort : public vq::platform::SerialPort {
 public:
  StreamPort(const uint8_t* data, std::size_t size, uint32_t seed, uint8_t eventChar)
      : data_(data), size_(size), seed_(seed | 1), eventChar_(eventChar) {}

  std::size_t position() const { return position_; }
  bool exhausted() const { return position_ == size_; }

  vq::platform::ConfigureResult configure(const vq::platform::LineSettings&) override { return {}; }
  int setTimeouts(const vq::platform::Timeouts&) override { return 0; }
  IoResult read(uint8_t* buffer, std::size_t count) override {
    arrive();
    const std::size_t n = std::min(count, arrived_ - position_);
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return {n == count ? IoStatus::Complete : IoStatus::TimedOut, n, 0};
  }
  IoResult write(const uint8_t*, std::size_t count) override {
    return {IoStatus::Complete, count, 0};
  }
  void watchEventChar() override {}
  IoResult waitForEventChar(std::chrono::milliseconds) override {
    for (;;) {
      if (std::memchr(data_ + position_, eventChar_, arrived_ - position_) != nullptr)
        return {IoStatus::Complete, 0, 0};
      if (arrived_ == size_) return {IoStatus::Interrupted, 0, 0};
      arrive();
    }
  }
  std::size_t bytesInInputQueue() override { return arrived_ - position_; }
  int drainInput() override { return 0; }
  int clearBreak() override { return 0; }
  int setDtr(bool) override { return 0; }
  int setRts(bool) override { return 0; }
  void interrupt() override {}
  void close() override {}

 private:
  void arrive() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    arrived_ = std::min(size_, arrived_ + seed_ % 48);
  }

  const uint8_t* data_;
  std::size_t size_;
  uint32_t seed_;
  uint8_t eventChar_;
  std::size_t position_ = 0;
  std::size_t arrived_ = 0;
};

bool cameIn(const uint8_t* line, std::size_t upTo, const uint8_t* bytes, std::size_t n) {
  if (n > upTo) return false;
  for (std::size_t at = 0; at + n <= upTo; ++at) {
    if (std::memcmp(line + at, bytes, n) == 0) return true;
  }
  return false;
}

bool zeroFrom(const vq::Frame& f, std::size_t from) {
  return std::all_of(f.begin() + static_cast<std::ptrdiff_t>(from), f.end(),
                     [](uint8_t b) { return b == 0; });
}

void checkGoodFrame(int type, const vq::Frame& f, const uint8_t* line, std::size_t upTo) {
  using vq::platform::kCr;
  if (type <= vq::meter::Metrix45) {
    // Any first byte: a Metrix 4 1/2 may send a blank function code.
    require(f[vq::kMetrixFrameLength - 1] == kCr);
    require(zeroFrom(f, vq::kMetrixFrameLength));
    require(cameIn(line, upTo, f.data(), vq::kMetrixFrameLength));
  } else if (type == vq::meter::Vc506) {
    // The line ends at some CR with only zeros after it; some such end must fit the stream.
    bool found = false;
    for (std::size_t n = vq::kVc506ReadLimit; n >= 1 && !found; --n) {
      found = f[n - 1] == kCr && zeroFrom(f, n) && cameIn(line, upTo, f.data(), n);
    }
    require(found);
  } else {
    uint8_t framed[vq::kGdm705PayloadLength + 2];
    framed[0] = vq::platform::kStx;
    std::memcpy(framed + 1, f.data(), vq::kGdm705PayloadLength);
    framed[vq::kGdm705PayloadLength + 1] = vq::platform::kEtx;
    require(zeroFrom(f, vq::kGdm705PayloadLength));
    require(cameIn(line, upTo, framed, sizeof framed));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int type = 1 + data[0] % 5;
  const uint8_t eventChar = type == vq::meter::Gdm705 ? vq::platform::kEtx : vq::platform::kCr;
  // An exact-size copy, so that ASan sees a read past the line.
  const std::vector<uint8_t> line(data + 1, data + size);
  StreamPort port(line.data(), line.size(), 0x9E3779B9u ^ (uint32_t{data[0]} << 8), eventChar);
  vq::FrameReader reader;
  const std::atomic<bool> stop{false};
  for (int reads = 0; reads < 4096 && !port.exhausted(); ++reads) {
    const std::size_t before = port.position();
    if (reader.read(type, port, stop))
      checkGoodFrame(type, reader.frame(), line.data(), port.position());
    require(port.position() <= line.size());
    if (port.position() == before && port.exhausted()) break;
  }
  return 0;
}
