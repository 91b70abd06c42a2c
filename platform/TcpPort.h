#pragma once
// A meter on the network (a SCPI instrument's raw socket) as a SerialPort: the port's path is
// "tcp://HOST[:PORT]", PORT 5025 when it is left out, HOST a name, an IPv4 address or an IPv6
// address in brackets. Reads, writes, the event-character wait and the input queue follow the
// rules of SerialPort; the line settings and modem lines have nothing to act on and succeed.
// A connection that the other side closes or resets is lost (lostError), like an unplugged
// adapter: the next open connects anew.
//
// Threads, ownership and lifetime: as SerialPort.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PortDescriptors.h"
#include "platform/PosixSerialPort.h"
#include "platform/SerialPort.h"

namespace vq::platform {

inline constexpr uint16_t kScpiRawPort = 5025;
inline constexpr std::string_view kTcpScheme = "tcp://";

struct TcpAddress {
  std::string host;
  uint16_t port = kScpiRawPort;
};

// Whether a port's path names a network connection (it begins with "tcp://").
bool isTcpPath(std::string_view path);
// Null when the path is no well-formed "tcp://HOST[:PORT]".
std::optional<TcpAddress> parseTcpPath(std::string_view path);

// Any thread. Connects within `limit`; the error's number is the connect's errno (ECONNREFUSED,
// ETIMEDOUT, EHOSTUNREACH, ...), EINVAL for a malformed path, and for a host name that does not
// resolve ENOENT (code Missing). The error's context is the path.
PortOpenResult openTcpPort(const std::string& path,
                           std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

class TcpPort final : public SerialPort {
 public:
  // Takes over the connected, non-blocking socket `fd` and the eventfd `wakeFd`.
  TcpPort(int fd, int wakeFd);
  ~TcpPort() override;

  ConfigureResult configure(const LineSettings& settings) override;
  int setTimeouts(const Timeouts& timeouts) override;
  IoResult read(uint8_t* buffer, std::size_t count) override;
  IoResult write(const uint8_t* data, std::size_t count) override;
  void watchEventChar() override;
  IoResult waitForEventChar(std::chrono::milliseconds limit) override;
  std::size_t bytesInInputQueue() override;
  int drainInput() override;
  int clearBreak() override { return 0; }
  int setDtr(bool) override { return 0; }
  int setRts(bool) override { return 0; }
  int lostError() const override { return lost_.load(); }
  void interrupt() override;
  void close() override;

 private:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;
  // Moves what the socket holds into the input queue (inputMutex_ held). 0 or errno.
  int pullAvailable();
  std::size_t takeInput(uint8_t* buffer, std::size_t count);
  int noteFailure(int error);

  PortDescriptors io_;
  std::atomic<int> lost_{0};

  std::mutex settingsMutex_;
  Timeouts timeouts_;
  std::atomic<uint8_t> eventChar_{0};
  std::atomic<bool> eventCharSeen_{false};

  std::mutex inputMutex_;
  std::deque<uint8_t> input_;
  std::mutex writeMutex_;
};

}  // namespace vq::platform
