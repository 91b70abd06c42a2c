#pragma once
// A simulated SCPI meter (ScpiInstrument) served on a loopback TCP port, one connection at a time
// as a real instrument's raw socket does, or on a pseudo-terminal like the serial meters. Lines
// end with LF (a CR before it is dropped). A dropped connection (the `drop` fault) is closed by
// the meter; the port goes on listening, so the program connects again.
//
// Ownership and threads: the owner creates, starts and destroys it; the destructor stops it and
// joins its thread. The public functions may be called from any thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "sim/Pty.h"
#include "sim/ScpiInstrument.h"

namespace vq {

class ScpiSimulator {
 public:
  explicit ScpiSimulator(ScpiSimOptions options);
  ~ScpiSimulator();
  ScpiSimulator(const ScpiSimulator&) = delete;
  ScpiSimulator& operator=(const ScpiSimulator&) = delete;

  // Listens (or opens the terminal) and starts serving. False with `error` on failure.
  bool start(std::string& error);
  void stop();

  // "tcp://127.0.0.1:PORT", or the terminal's path.
  std::string path() const;

  uint64_t readings() const { return readings_.load(); }
  uint64_t connections() const { return connections_.load(); }
  uint64_t drops() const { return drops_.load(); }

 private:
  void serve();
  // Serves one connection until it ends, is dropped or the simulator stops.
  void serveConnection(int fd);
  // Waits for `fd` to become readable (or, with `forWrite`, writable); false when stopping.
  bool waitFor(int fd, bool forWrite, int timeoutMs = -1);
  bool writeAll(int fd, const std::string& bytes);

  ScpiInstrument instrument_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  uint16_t port_ = 0;
  Pty pty_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> readings_{0};
  std::atomic<uint64_t> connections_{0};
  std::atomic<uint64_t> drops_{0};
};

}  // namespace vq
