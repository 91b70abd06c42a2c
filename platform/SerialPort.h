#pragma once
// One open serial connection with what the meters' protocols need of it: line settings, read and
// write time-outs that end a read at a gap or after a total time (the frame readers rely on both),
// a wait for the event character that ends a meter's frame, and the count of bytes in the input
// queue.
//
// Ownership and lifetime: openPort() (platform/PosixSerialPort.h) makes a port; it is held by
// shared_ptr (PortRecord::handle). close(), or the destructor, releases the device. A thread that
// calls into a port holds its own shared_ptr copy while it does, taken after the hand-over
// (startEvent), since the owner may replace PortRecord::handle at the next open.
//
// Threads:
// - Reading side (read, waitForEventChar, watchEventChar, bytesInInputQueue, drainInput,
//   discardInput): one
//   thread at a time; a second caller waits until the first has returned. The port's reader
//   thread reads; before it starts, the thread that opened the port may drain and read (line
//   check, data check, detection probe).
// - write: any thread (the poll timer on the user-interface thread, the monitor, a reader);
//   concurrent writes are serialised, each is written whole or up to its time-out.
// - configure, setTimeouts, clearBreak, setDtr, setRts: the thread that opened the port, while
//   nobody reads.
// - interrupt and close: any thread, at any time. interrupt() makes every blocking call on this
//   port return Interrupted at once, and every later one too: an interrupted port is only good
//   for closing. close() interrupts, waits until no call is inside the descriptor any more and
//   only then closes it, so a reader can never go on reading a descriptor number that the next
//   open has reused. Calls after close fail with EBADF.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vq::platform {

// "All bits set" in a time-out field, the mark of the two immediate-return read forms below.
inline constexpr uint32_t kMaxDword = 0xFFFFFFFFu;

// Milliseconds. A read returns when the requested count has arrived, when the gap after a byte
// exceeds `interval` (0: no gap limit; the gap is only timed once the first byte has come), or
// when `totalMultiplier` × bytes requested + `totalConstant` has passed (0: no total limit).
// Two special forms return at once with the bytes waiting:
// - interval kMaxDword, multiplier 0, constant 0: even when none is waiting;
// - interval kMaxDword, multiplier kMaxDword, 0 < constant < kMaxDword: when none is waiting, the
//   read waits up to `totalConstant` for the first byte and returns as soon as one has come.
struct ReadTimeouts {
  uint32_t interval = 0;
  uint32_t totalMultiplier = 0;
  uint32_t totalConstant = 0;
  bool operator==(const ReadTimeouts&) const = default;
};

// Milliseconds: a write gives up after `totalMultiplier` × bytes + `totalConstant` (0: never).
struct WriteTimeouts {
  uint32_t totalMultiplier = 0;
  uint32_t totalConstant = 0;
  bool operator==(const WriteTimeouts&) const = default;
};

struct Timeouts {
  ReadTimeouts read;
  WriteTimeouts write;
  bool operator==(const Timeouts&) const = default;
};

enum class Parity { None, Odd, Even };

// The line profile, e.g. 1200 baud, no parity, 7 data bits, 2 stop bits. No flow control of any
// kind is ever set.
struct LineProfile {
  uint32_t baud = 9600;
  int dataBits = 8;  // 5 to 8
  int stopBits = 1;  // 1 or 2
  Parity parity = Parity::None;
  bool operator==(const LineProfile&) const = default;
};

// What is done to RTS once the line options are set: cleared or set.
enum class ModemLineAction { ClearRts, SetRts };

struct LineSettings {
  LineProfile profile;
  bool dtrOn = true;  // DTR held on (or off) while the port is open
  bool rtsOn = true;  // RTS held on (or off) while the port is open
  uint8_t eventChar = 0;
  uint32_t inQueueSize = 100;  // input and output queue sizes in bytes; both must be above 0
  uint32_t outQueueSize = 100;
  ModemLineAction modemLineAction = ModemLineAction::ClearRts;
  Timeouts timeouts;
  bool operator==(const LineSettings&) const = default;
};

// The configure steps in their order; the caller picks the message of the step that failed.
enum class ConfigureStep {
  None,         // all steps succeeded
  LineOptions,  // profile, raw mode, DTR/RTS control
  QueueSizes,   // input and output queue sizes
  ModemLines,   // the modem-line action on RTS
  Timeouts,     // read and write time-outs
};

struct ConfigureResult {
  ConfigureStep failedStep = ConfigureStep::None;
  int error = 0;  // errno of the failed step
  bool ok() const { return failedStep == ConfigureStep::None; }
};

enum class IoStatus {
  Complete,     // the requested count was transferred, or the event character has come
  TimedOut,     // a time-out rule ended the call; `count` tells what was transferred
  Interrupted,  // interrupt() or close(); `count` bytes were transferred before
  Failed,       // `error` holds errno (EIO when the device hung up, EBADF after close)
};

struct IoResult {
  IoStatus status = IoStatus::Failed;
  std::size_t count = 0;
  int error = 0;
};

class SerialPort {
 public:
  // No time limit for waitForEventChar.
  static constexpr std::chrono::milliseconds kNoLimit = std::chrono::milliseconds::max();

  SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  virtual ~SerialPort() = default;

  // Applies the settings step by step and stops at the first step that fails. A device without
  // modem lines (a pseudo-terminal) is configured without them; that is no failure.
  virtual ConfigureResult configure(const LineSettings& settings) = 0;
  // The time-outs on their own (the working time-outs after a line check). 0 or errno.
  virtual int setTimeouts(const Timeouts& timeouts) = 0;

  // One read under the read time-outs.
  virtual IoResult read(uint8_t* buffer, std::size_t count) = 0;
  // One write under the write time-outs.
  virtual IoResult write(const uint8_t* data, std::size_t count) = 0;

  // Arms the event-character wait: forgets an event character that has come before.
  virtual void watchEventChar() = 0;
  // Returns Complete once the event character has been received since the last
  // wait returned (or since watchEventChar, drainInput or configure), at once when it already
  // has. The bytes stay in the input queue. TimedOut only when a limit is given.
  virtual IoResult waitForEventChar(std::chrono::milliseconds limit) = 0;
  // The number of received bytes not read yet.
  virtual std::size_t bytesInInputQueue() = 0;
  // Clears a break, then discards every received byte. 0 or errno.
  virtual int drainInput() = 0;
  // Discards every received byte before a poll goes out, so that its answer is the next thing
  // read: forgets an event character that has come, and counts the frame that follows from here.
  // What the port has learned of the line's frames stays (unlike drainInput). 0 or errno.
  virtual int discardInput() { return drainInput(); }

  // 0 or errno; a device without modem lines or break control gives 0.
  virtual int clearBreak() = 0;
  virtual int setDtr(bool on) = 0;
  virtual int setRts(bool on) = 0;

  // The errno of the first read or write that found the device gone (EIO, ENXIO or ENODEV: an
  // unplugged adapter, a hung-up terminal); 0 while none has. Such a connection never works
  // again; the device, once back, needs a new open. Any thread.
  virtual int lostError() const { return 0; }

  virtual void interrupt() = 0;
  virtual void close() = 0;
};

}  // namespace vq::platform
