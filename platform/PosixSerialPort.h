#pragma once
// The serial port on POSIX termios. The descriptor stays non-blocking; every wait is a poll() on
// the descriptor and on an eventfd that interrupt() signals, with deadlines that follow the
// time-out rules of SerialPort. Received bytes are moved into the port's own input queue so that
// the event-character wait and the queue count see them; it holds up to 64 KiB, beyond that the
// oldest bytes go, so that a reader that was away long still finds the newest data.
//
// A line at meter speed brings one byte every few milliseconds, and a poll() wakes for each. Once
// part of what a read waits for has come, the read sleeps for the time the rest needs at the
// line's speed (never longer than the gap allowed between two bytes) and takes it in one go. A
// gap is then timed from the end of such a sleep, so it may reach the allowed gap plus one sleep
// before it ends a read.
//
// The event-character wait does not know how long a frame is, but a meter's frames repeat: the
// port remembers how many bytes the last four runs from one event character to the next held.
// Once a frame has begun, the wait sleeps until the byte before the end character of the
// shortest of them, and then waits for the end character as it comes. It must not sleep past
// it: a GDM 705 streams, its reader takes what has come when the wait returns, and bytes of the
// next frame taken with it would be lost. A frame shorter than all four ends the wait late by the
// bytes it is shorter; a polled meter sends nothing after its end character, and a GDM 705's
// frames all have one length.
//
// openPort takes the device exclusively (TIOCEXCL, and flock so that a second open by root or by
// another cooperating program is refused too) and saves its termios; close() restores them.
// Threads, ownership and lifetime: as SerialPort.

#include <termios.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/PortDescriptors.h"
#include "platform/SerialPort.h"
#include "platform/SystemError.h"

namespace vq::platform {

struct PortOpenResult {
  std::shared_ptr<SerialPort> port;  // null on failure
  // Why it failed, about the path: Busy when another open holds it, NotATerminal for a path that
  // is no serial device, else the code of the errno.
  SystemError error;
};

// Any thread. Opens a device path such as "/dev/ttyUSB0" for reading and writing.
PortOpenResult openPort(const std::string& path);

class PosixSerialPort final : public SerialPort {
 public:
  // Takes over `fd` (open, exclusive) and `wakeFd` (an eventfd); `original` is restored on close.
  PosixSerialPort(int fd, int wakeFd, const termios& original);
  ~PosixSerialPort() override;

  ConfigureResult configure(const LineSettings& settings) override;
  int setTimeouts(const Timeouts& timeouts) override;
  IoResult read(uint8_t* buffer, std::size_t count) override;
  IoResult write(const uint8_t* data, std::size_t count) override;
  void watchEventChar() override;
  IoResult waitForEventChar(std::chrono::milliseconds limit) override;
  std::size_t bytesInInputQueue() override;
  int drainInput() override;
  int discardInput() override;
  int clearBreak() override;
  int setDtr(bool on) override;
  int setRts(bool on) override;
  int lostError() const override { return lost_.load(); }
  void interrupt() override;
  void close() override;

 private:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;
  int pullAvailable();
  std::size_t takeInput(uint8_t* buffer, std::size_t count);
  // The bookkeeping of runs between event characters for bytes just pulled (inputMutex_ held).
  void noteRuns(const uint8_t* bytes, std::size_t count, uint8_t eventChar);
  void forgetRuns();
  // When the event-character wait may sleep to, or nothing when it must look at the next byte.
  std::optional<Clock::time_point> frameEndLook(uint64_t pulledBefore) const;
  IoResult readWaitingForFirstByte(uint8_t* buffer, std::size_t count, Clock::time_point start,
                                   uint32_t limitMs);
  Clock::duration characterTime() const;
  int setModemLine(int line, bool on);
  // Returns `error`; remembers it when it says that the device has gone.
  int noteFailure(int error);

  PortDescriptors io_;
  const termios original_;
  std::atomic<int> lost_{0};

  std::mutex settingsMutex_;
  Timeouts timeouts_;
  std::atomic<uint8_t> eventChar_{0};
  // One character on the line at the configured speed and framing, in microseconds.
  std::atomic<int64_t> characterMicros_{0};
  std::atomic<bool> eventCharSeen_{false};

  std::mutex inputMutex_;  // held by the reading side, also while it waits
  std::deque<uint8_t> input_;
  // Under inputMutex_: bytes pulled so far; whether the count since the last event character
  // starts at one (not after an open, a drain or a new configuration); the bytes since it; the
  // lengths of the last runs from one event character to the next, the second one included
  // (`knownRuns_` of them, the next one goes to `nextRun_`).
  uint64_t pulled_ = 0;
  bool anchored_ = false;
  std::size_t sinceEvent_ = 0;
  std::array<std::size_t, 4> runs_{};
  std::size_t knownRuns_ = 0;
  std::size_t nextRun_ = 0;
  // A frame with fewer bytes than this still to come is looked at byte by byte. A sleep skips at
  // most kEventSleepLimit bytes, a little more than the longest frame that ends with an event
  // character (a VC 506's line of up to 30 bytes), so that a long run of line noise makes the
  // next frame's wait late by no more than that.
  static constexpr std::size_t kEventLookAhead = 3;
  static constexpr std::size_t kEventSleepLimit = 32;
  std::mutex writeMutex_;
};

}  // namespace vq::platform
