#pragma once
// A SerialPort that never waits: reads return what the test has fed (a fed chunk ends with a gap,
// so a read stops at the end of a chunk as the interval time-out would stop it), writes are
// recorded and can answer with fed bytes (a meter answering its poll), and every step can be made
// to fail. Thread-safe, so the poll timer and a reader may share one.

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SerialPort.h"

namespace vq::acqtest {

class FakeSerialPort : public platform::SerialPort {
 public:
  // --- what the test sets up ---
  void feed(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    feedLocked(bytes);
  }
  // Each write of the poll byte is answered with `answer` (empty: no answer).
  void answerPolls(std::string answer) {
    std::lock_guard lock(mutex_);
    pollAnswer_ = std::move(answer);
  }
  // After each drain `bytes` arrive (a GDM 705 that keeps sending).
  void answerDrains(std::string bytes) {
    std::lock_guard lock(mutex_);
    drainAnswer_ = std::move(bytes);
  }
  // After each drain these chunks arrive, each ended by a gap (the rest of a frame the drain
  // landed in, then whole frames).
  void answerDrainsWith(std::vector<std::string> chunks) {
    std::lock_guard lock(mutex_);
    drainChunks_ = std::move(chunks);
  }
  void failConfigure(platform::ConfigureStep step, int error) {
    std::lock_guard lock(mutex_);
    configureResult_ = {step, error};
  }
  void failSetTimeouts(int error) {
    std::lock_guard lock(mutex_);
    timeoutsError_ = error;
  }
  // The next `count` writes fail with `error` (-1: every write fails).
  void failWrites(int count, int error = 5) {
    std::lock_guard lock(mutex_);
    writeFailures_ = count;
    writeError_ = error;
  }

  // --- what the test looks at ---
  std::string written() const {
    std::lock_guard lock(mutex_);
    return written_;
  }
  std::vector<platform::LineSettings> configured() const {
    std::lock_guard lock(mutex_);
    return configured_;
  }
  std::vector<platform::Timeouts> timeoutsSet() const {
    std::lock_guard lock(mutex_);
    return timeouts_;
  }
  int drains() const {
    std::lock_guard lock(mutex_);
    return drains_;
  }
  int discards() const {
    std::lock_guard lock(mutex_);
    return discards_;
  }
  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  bool interrupted() const {
    std::lock_guard lock(mutex_);
    return interrupted_;
  }
  bool watching() const {
    std::lock_guard lock(mutex_);
    return watchCalls_ > 0;
  }

  // --- SerialPort ---
  platform::ConfigureResult configure(const platform::LineSettings& settings) override {
    std::lock_guard lock(mutex_);
    configured_.push_back(settings);
    eventChar_ = settings.eventChar;
    eventSeen_ = false;
    if (configureResult_.ok()) timeouts_.push_back(settings.timeouts);
    return configureResult_;
  }
  int setTimeouts(const platform::Timeouts& timeouts) override {
    std::lock_guard lock(mutex_);
    if (timeoutsError_ != 0) return timeoutsError_;
    timeouts_.push_back(timeouts);
    return 0;
  }
  platform::IoResult read(uint8_t* buffer, std::size_t count) override {
    std::lock_guard lock(mutex_);
    if (closed_) return {platform::IoStatus::Failed, 0, 9};
    if (interrupted_) return {platform::IoStatus::Interrupted, 0, 0};
    std::size_t got = 0;
    while (got < count && !chunks_.empty()) {
      std::string& chunk = chunks_.front();
      const std::size_t take = std::min(count - got, chunk.size());
      std::copy_n(chunk.begin(), take, buffer + got);
      chunk.erase(0, take);
      got += take;
      if (chunk.empty()) {
        chunks_.pop_front();
        if (got < count) break;  // the gap after a chunk ends the read
      }
    }
    return {got == count ? platform::IoStatus::Complete : platform::IoStatus::TimedOut, got, 0};
  }
  platform::IoResult write(const uint8_t* data, std::size_t count) override {
    std::lock_guard lock(mutex_);
    if (closed_) return {platform::IoStatus::Failed, 0, 9};
    if (interrupted_) return {platform::IoStatus::Interrupted, 0, 0};
    if (writeFailures_ != 0) {
      if (writeFailures_ > 0) --writeFailures_;
      return {platform::IoStatus::Failed, 0, writeError_};
    }
    written_.append(reinterpret_cast<const char*>(data), count);
    if (!pollAnswer_.empty() && std::find(data, data + count, 'D') != data + count)
      feedLocked(pollAnswer_);
    return {platform::IoStatus::Complete, count, 0};
  }
  void watchEventChar() override {
    std::lock_guard lock(mutex_);
    ++watchCalls_;
    eventSeen_ = false;
  }
  platform::IoResult waitForEventChar(std::chrono::milliseconds) override {
    std::lock_guard lock(mutex_);
    if (interrupted_ || closed_) return {platform::IoStatus::Interrupted, 0, 0};
    if (!eventSeen_) return {platform::IoStatus::TimedOut, 0, 0};
    eventSeen_ = false;
    return {platform::IoStatus::Complete, 0, 0};
  }
  std::size_t bytesInInputQueue() override {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const std::string& c : chunks_) n += c.size();
    return n;
  }
  int drainInput() override {
    std::lock_guard lock(mutex_);
    ++drains_;
    chunks_.clear();
    eventSeen_ = false;
    feedLocked(drainAnswer_);
    for (const std::string& chunk : drainChunks_) feedLocked(chunk);
    return 0;
  }
  int discardInput() override {
    std::lock_guard lock(mutex_);
    ++discards_;
    chunks_.clear();
    eventSeen_ = false;
    return 0;
  }
  int clearBreak() override { return 0; }
  int setDtr(bool) override { return 0; }
  int setRts(bool) override { return 0; }
  void interrupt() override {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  void close() override {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    closed_ = true;
  }

 private:
  void feedLocked(const std::string& bytes) {
    if (bytes.empty()) return;
    chunks_.push_back(bytes);
    if (eventChar_ != 0 && bytes.find(static_cast<char>(eventChar_)) != std::string::npos)
      eventSeen_ = true;
  }

  mutable std::mutex mutex_;
  std::deque<std::string> chunks_;
  std::string pollAnswer_;
  std::string drainAnswer_;
  std::vector<std::string> drainChunks_;
  std::string written_;
  std::vector<platform::LineSettings> configured_;
  std::vector<platform::Timeouts> timeouts_;
  platform::ConfigureResult configureResult_;
  int timeoutsError_ = 0;
  int writeFailures_ = 0;
  int writeError_ = 5;
  uint8_t eventChar_ = 0;
  bool eventSeen_ = false;
  int watchCalls_ = 0;
  int drains_ = 0;
  int discards_ = 0;
  bool interrupted_ = false;
  bool closed_ = false;
};

}  // namespace vq::acqtest
