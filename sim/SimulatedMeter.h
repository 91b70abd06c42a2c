#pragma once
// A simulated meter on a pseudo-terminal. The program (or a test) opens path() like a serial port;
// one thread per meter serves the master side: a polled meter answers every poll byte "D" with one
// frame, a GDM 705 streams its frames at its own pace and sends a screen block when asked, and the
// configured faults (silence, garbage, split and shifted frames, disappearing) happen on the way.
//
// Ownership and threads: the owner creates, starts and destroys the meter; the destructor stops it
// and joins its thread. Every public function may be called from any thread except the path
// listener (which runs on the meter's own thread and must not call stop() or the destructor).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/FrameSource.h"
#include "sim/Pty.h"
#include "sim/ScreenBlock.h"
#include "sim/SimOptions.h"

namespace vq {

class SimulatedMeter {
 public:
  // `linkPath` (optional): a symbolic link kept pointing at the current pseudo-terminal, so that
  // the meter keeps one path when it disappears and comes back on a new terminal.
  explicit SimulatedMeter(SimOptions options, std::string linkPath = {});
  ~SimulatedMeter();
  SimulatedMeter(const SimulatedMeter&) = delete;
  SimulatedMeter& operator=(const SimulatedMeter&) = delete;

  // Called with the new device path each time the meter appears: on start()'s thread the first
  // time, on the meter's thread after that. Set it before start().
  void setPathListener(std::function<void(const std::string& device)> listener);

  // Opens the terminal, points the link and starts serving. False with `error` on failure.
  bool start(std::string& error);
  // Ends the thread promptly (also in the middle of a frame), closes the terminal and removes the
  // link. Idempotent.
  void stop();

  std::string devicePath() const;  // empty while the meter has disappeared
  const std::string& linkPath() const { return linkPath_; }
  std::string path() const;  // the link when there is one, else the device
  bool present() const;

  // Takes effect from the next frame; the frame count goes on and the meter type stays.
  void setOptions(const SimOptions& options);
  SimOptions options() const;

  // Forced silence on top of the configured one: polls are read and left unanswered.
  void setSilent(bool silent);
  // Unplug: the master side is closed and the link removed. Returns once that has happened.
  void disappear();
  // Plug in again on a new terminal; the link is pointed at it. Returns once it is there.
  // False when the terminal cannot be opened.
  bool reappear();
  // A GDM 705 sends one screen block (the configured pattern or `image`) after the current frame,
  // as it does when its MIN/MAX or Storage F3 key is pressed. Other meter types ignore it.
  void sendScreen();
  void sendScreen(const ScreenImage& image);

  // Counters for tests: a frame or screen block counts once its last byte is on its way, so a
  // reader that has received it sees it counted.
  uint64_t pollsSeen() const { return polls_.load(); }
  uint64_t framesSent() const { return frames_.load(); }
  uint64_t screensSent() const { return screens_.load(); }
  uint64_t appearances() const { return appearances_.load(); }
  // When each frame's last byte went out (frame n at index n - 1; a repeated answer keeps the
  // time of its first copy), for tests that check how old a reading is. Off until asked for, so
  // a long run keeps no list.
  void recordFrameTimes() { recordTimes_.store(true); }
  std::vector<std::chrono::system_clock::time_point> frameTimes() const;

 private:
  using Clock = std::chrono::steady_clock;
  enum class Silence { Before, Silent, Over };

  void run();
  void handleRequests();
  void serveOnce();
  // Sends frame `n`; `again`: the frame sent last, once more.
  bool sendFrame(bool again = false);
  bool sendScreenNow();
  bool writeBytes(const std::string& bytes, bool paced);
  bool writeCounted(const std::string& bytes, bool paced, std::atomic<uint64_t>& counter);
  bool writeAll(const char* data, size_t size);
  bool pause(std::chrono::microseconds duration);
  bool interrupted() const;
  void wake();
  void drainWake();
  void readPolls();
  void maybeStartSilence();
  bool silentNow();
  bool openTerminal(std::string& error);
  void closeTerminal();
  void afterFrame();
  int waitTimeoutMs() const;
  SimOptions optionsCopy() const;

  const std::string linkPath_;
  const int meterType_;
  std::function<void(const std::string&)> listener_;

  std::mutex lifecycle_;             // serialises start() and stop()
  mutable std::mutex mutex_;         // guards source_, the screen queue, the requests, deviceCopy_
  std::condition_variable changed_;  // a request was carried out, or stop
  FrameSource source_;
  std::deque<ScreenImage> screenQueue_;
  bool disappearRequest_ = false;
  bool reappearRequest_ = false;
  bool reappearOk_ = false;
  std::string deviceCopy_;

  Pty pty_;           // the meter's thread alone uses it once it runs
  const int wakeFd_;  // an eventfd for the object's lifetime
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> disappearPending_{false};
  std::atomic<bool> present_{false};
  std::atomic<bool> forcedSilent_{false};
  std::atomic<uint64_t> polls_{0};
  std::atomic<uint64_t> frames_{0};
  std::atomic<uint64_t> screens_{0};
  std::atomic<uint64_t> appearances_{0};
  std::atomic<bool> recordTimes_{false};
  std::vector<std::chrono::system_clock::time_point> frameTimes_;  // under mutex_

  // The meter's thread alone uses these (start() before the thread runs).
  uint64_t pendingPolls_ = 0;
  uint64_t answers_ = 0;  // polls answered
  Clock::time_point nextStreamFrame_{};
  Silence silence_ = Silence::Before;
  std::optional<Clock::time_point> silentUntil_;
  bool vanished_ = false;
  std::optional<Clock::time_point> reappearAt_;
};

}  // namespace vq
