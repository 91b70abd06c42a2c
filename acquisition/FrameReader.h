#pragma once
// One read of a meter's display frame, by meter type, as a reader thread does it after a poll:
// - Metrix: the 14 bytes that end with a CR. Bytes before them (the tail of an earlier frame,
//   line noise) are dropped, so stray bytes cost at most the frame they fall into; 14 bytes up to
//   a CR that do not decode are passed over while more bytes wait behind them.
// - VC 506: after the CR has come, the newest line of the waiting bytes (at most its last 30
//   bytes); leading control bytes are dropped while more than 5 bytes remain; good when it ends
//   with the CR. Older lines and bytes after the newest CR are dropped.
//   A Metrix read waits for at most two frame lengths of new bytes while it realigns; a line that
//   brings no frame in them (a stream without CRs) ends the read with a bad frame, so the read
//   always ends. Bytes that wait already (a flood before the frame) are passed over whole.
// - GDM 705: after an ETX has come, the newest waiting bytes (at most 2100); the newest complete
//   STX + 24 bytes + ETX gives the frame. The meter streams on, so the bytes after that ETX are
//   the head of its next frame: the reader keeps them for the next read (forgetHead() drops them
//   at a new run, connection or series). An ETX without its STX makes the reader skip to the
//   next ETX so that the following read starts at a frame boundary.
// - SCPI: the answer line to the port's query (up to LF, within the answer's limit), with the
//   function and range of the port's settings, as a SCPI frame (core/ScpiReading.h); good when
//   the answer is a number or an overload.
//
// The frame is read into a buffer of the reader's own. A bad frame holds only what this read
// brought (zeros after it), so a reader that gives up on a silent or unplugged meter never hands
// in the previous frame's value as a new reading.
//
// Ownership and threads: one FrameReader per reader thread, used by that thread only.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "core/ScpiReading.h"
#include "core/Tables.h"
#include "platform/SerialPort.h"

namespace vq {

inline constexpr std::size_t kMetrixFrameLength = 14;
inline constexpr std::size_t kVc506ReadLimit = 30;
inline constexpr std::size_t kGdm705ReadLimit = 2100;
inline constexpr int kGdm705PayloadLength = 24;

// How a SCPI port's answers are read.
struct ScpiAnswers {
  const scpi::FunctionRow* function = &scpi::functionRow(scpi::Function::VoltDc);
  std::optional<int32_t> rangeExponent;   // none: auto range
  std::chrono::milliseconds limit{3000};  // how long a query waits for its answer
};

class FrameReader {
 public:
  // Before a SCPI port's reads.
  void setScpi(const ScpiAnswers& answers) { scpi_ = answers; }
  // Reads one frame of `meterType` into frame(); true when it is good. `stopRequested` is looked
  // at where the reader threads look at it (after the Metrix read, after the event character).
  bool read(int meterType, platform::SerialPort& port, const std::atomic<bool>& stopRequested);
  const Frame& frame() const { return frame_; }
  // What the last read kept of a streaming meter's next frame is of no use any more.
  void forgetHead() { headLength_ = 0; }

 private:
  bool readMetrix(int meterType, platform::SerialPort& port,
                  const std::atomic<bool>& stopRequested);
  bool readVc506(platform::SerialPort& port, const std::atomic<bool>& stopRequested);
  bool readGdm705(platform::SerialPort& port, const std::atomic<bool>& stopRequested);
  bool readScpi(platform::SerialPort& port);
  // Reads and drops what waits before the newest `keep` bytes; true when it dropped any.
  bool dropAllButNewest(platform::SerialPort& port, std::size_t keep);

  Frame frame_{};
  std::array<uint8_t, kGdm705ReadLimit> scratch_{};
  // The bytes after the last ETX of the previous GDM 705 read, at most a frame less its ETX.
  std::array<uint8_t, kGdm705PayloadLength + 1> head_{};
  std::size_t headLength_ = 0;
  ScpiAnswers scpi_;
};

}  // namespace vq
