#pragma once
// Shared fixtures of the detection and graphics-mode tests: simulated meters on pseudo-terminals
// behind the real termios port, and a line wrapper that adds what a pseudo-terminal lacks.
//
// TestLine wraps an opened port:
// - a meter that talks at another baud rate than the port is set to delivers only garbage bytes
//   (0xFF), as a real line with mismatched framing does; a pseudo-terminal would pass the bytes
//   through unharmed and let a GDM 705 stream pass for a Metrix answer;
// - read time-outs can be shortened (the total parts only, the byte gap stays) so that probing
//   a silent port takes a fraction of its real time;
// - reads can be made to hang until the port is interrupted, or to wait for a test's go-ahead;
// - configure can be made to fail at one step.

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "acquisition/Connection.h"
#include "acquisition/DevicePortOpener.h"
#include "core/Catalogue.h"
#include "platform/PortPaths.h"
#include "platform/SerialPort.h"
#include "sim/SimulatedMeter.h"

namespace vq::detecttest {

using Clock = std::chrono::steady_clock;

// Waits for a condition that another thread brings about; generous, never a timing check.
template <class Condition>
bool eventually(Condition condition, int timeoutMs = 10000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    usleep(2000);
  }
  return true;
}

struct LineBehaviour {
  uint32_t meterBaud = 0;      // 0: the bytes always pass
  uint32_t timeDivisor = 1;    // read total multiplier and constant divided by this
  bool hangReads = false;      // every read waits until interrupt() or close()
  bool holdFirstRead = false;  // the first read waits for release() and then brings nothing
  std::optional<platform::ConfigureResult> configureFailure;
};

class TestLine final : public platform::SerialPort {
 public:
  TestLine(std::shared_ptr<platform::SerialPort> inner, LineBehaviour behaviour)
      : inner_(std::move(inner)), behaviour_(std::move(behaviour)) {}

  platform::ConfigureResult configure(const platform::LineSettings& settings) override {
    if (behaviour_.configureFailure) return *behaviour_.configureFailure;
    baud_ = settings.profile.baud;
    platform::LineSettings scaled = settings;
    scaled.timeouts = scale(settings.timeouts);
    return inner_->configure(scaled);
  }
  int setTimeouts(const platform::Timeouts& timeouts) override {
    return inner_->setTimeouts(scale(timeouts));
  }
  platform::IoResult read(uint8_t* buffer, std::size_t count) override {
    reads_++;
    if (behaviour_.hangReads) return hang();
    if (behaviour_.holdFirstRead && reads_ == 1) {
      std::unique_lock<std::mutex> lock(mutex_);
      inFirstRead_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      return {platform::IoStatus::TimedOut, 0, 0};
    }
    platform::IoResult r = inner_->read(buffer, count);
    if (behaviour_.meterBaud != 0 && baud_ != behaviour_.meterBaud) {
      for (std::size_t i = 0; i < r.count; ++i) buffer[i] = 0xFF;
    }
    return r;
  }
  platform::IoResult write(const uint8_t* data, std::size_t count) override {
    return inner_->write(data, count);
  }
  void watchEventChar() override { inner_->watchEventChar(); }
  platform::IoResult waitForEventChar(std::chrono::milliseconds limit) override {
    return inner_->waitForEventChar(limit);
  }
  std::size_t bytesInInputQueue() override { return inner_->bytesInInputQueue(); }
  int drainInput() override { return inner_->drainInput(); }
  int discardInput() override { return inner_->discardInput(); }
  int clearBreak() override { return inner_->clearBreak(); }
  int setDtr(bool on) override { return inner_->setDtr(on); }
  int setRts(bool on) override { return inner_->setRts(on); }
  void interrupt() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      interrupted_ = true;
    }
    changed_.notify_all();
    inner_->interrupt();
  }
  void close() override {
    interrupt();
    inner_->close();
    closed_ = true;
  }

  // Test side.
  bool waitInFirstRead() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return inFirstRead_; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  bool closed() const { return closed_; }
  int reads() const { return reads_; }

 private:
  platform::Timeouts scale(platform::Timeouts t) const {
    auto shorten = [this](uint32_t& v) {
      if (v != platform::kMaxDword) v /= behaviour_.timeDivisor;
    };
    shorten(t.read.totalMultiplier);
    shorten(t.read.totalConstant);
    return t;
  }
  platform::IoResult hang() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return interrupted_; });
    return {platform::IoStatus::Interrupted, 0, 0};
  }

  std::shared_ptr<platform::SerialPort> inner_;
  const LineBehaviour behaviour_;
  uint32_t baud_ = 0;
  std::atomic<int> reads_{0};
  std::atomic<bool> closed_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool interrupted_ = false;
  bool inFirstRead_ = false;
  bool released_ = false;
};

inline uint32_t baudOf(int meterType) { return meterType == 5 ? 9600 : 1200; }

// Simulated meters on some of the four ports; the others cannot be opened (ENOENT). Also
// records every opening and keeps the lines it handed out.
class Bench {
 public:
  ~Bench() {
    for (auto& [port, meter] : meters_) meter->stop();
  }

  SimulatedMeter& attach(int port, SimOptions options, LineBehaviour line = {}) {
    if (line.meterBaud == 0) line.meterBaud = baudOf(options.meterType);
    auto meter = std::make_unique<SimulatedMeter>(std::move(options));
    std::string error;
    started_ = meter->start(error) && started_;
    SimulatedMeter& ref = *meter;
    std::lock_guard<std::mutex> lock(mutex_);
    paths_.setPath(port, ref.path());
    meters_[port] = std::move(meter);
    behaviour_[port] = line;
    return ref;
  }
  // A port with a device but nothing that answers.
  SimulatedMeter& attachSilent(int port, LineBehaviour line = {}) {
    SimOptions o;
    o.meterType = 1;
    return attach(port, silent(o), line);
  }
  // Silent from the start: not even a first frame is under way.
  static SimOptions silent(SimOptions o) {
    o.silentAfter = 0;
    o.silentMs = -1;
    return o;
  }
  bool started() const { return started_; }

  // The program's device opener on the meters' terminals, each line wrapped in a TestLine. A
  // port without a meter is never handed to the device opener, so that no device of the machine
  // is touched.
  PortOpener opener(uint32_t timeDivisor = 4) {
    return
        [this, timeDivisor](int port, std::string& error) -> std::shared_ptr<platform::SerialPort> {
          LineBehaviour line;
          bool present = false;
          {
            std::lock_guard<std::mutex> lock(mutex_);
            opened_.push_back(port);
            line = behaviour_[port];
            present = meters_.count(port) != 0;
          }
          if (!present) {
            error = systemErrorDetail(Language::English, ENOENT);
            return nullptr;
          }
          std::shared_ptr<platform::SerialPort> inner = device_(port, error);
          if (!inner) return nullptr;
          if (line.timeDivisor == 1) line.timeDivisor = timeDivisor;
          auto wrapped = std::make_shared<TestLine>(std::move(inner), line);
          std::lock_guard<std::mutex> lock(mutex_);
          lines_.push_back(wrapped);
          return wrapped;
        };
  }

  std::vector<int> opened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
  }
  std::shared_ptr<TestLine> lastLine() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.empty() ? nullptr : lines_.back();
  }
  std::vector<std::shared_ptr<TestLine>> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  Catalogue catalogue_;
  platform::PortPaths paths_;
  PortOpener device_ = devicePortOpener(paths_, catalogue_);
  std::map<int, std::unique_ptr<SimulatedMeter>> meters_;
  std::map<int, LineBehaviour> behaviour_;
  bool started_ = true;
  mutable std::mutex mutex_;
  std::vector<int> opened_;
  std::vector<std::shared_ptr<TestLine>> lines_;
};

// A GDM 705 whose frames follow each other without a gap longer than the read intervals.
inline SimOptions streamingGdm705() {
  SimOptions o;
  o.meterType = 5;
  o.intervalMs = 20;
  return o;
}

inline SimOptions fastMeter(int meterType) {
  SimOptions o;
  o.meterType = meterType;
  o.fast = true;
  return o;
}

}  // namespace vq::detecttest
