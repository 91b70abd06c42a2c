#pragma once
// What the ports on a descriptor share (the termios port, the network port): the lifetime of the
// descriptor and of the eventfd that interrupt() signals, the wait on both, the sleep that only
// an interrupt ends, and the write loop under a deadline. A call registers while it is inside
// (Use); close() interrupts, waits until no call is inside any more and only then closes, so a
// call never goes on with a descriptor number that a later open has reused.
//
// Threads: as SerialPort's (any thread may interrupt and close).

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/SerialPort.h"

namespace vq::platform {

class PortDescriptors {
 public:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;
  enum class Wake { Ready, TimedOut, Interrupted, Failed };

  // Takes over both descriptors.
  PortDescriptors(int fd, int wakeFd) : fd_(fd), wakeFd_(wakeFd) {}
  ~PortDescriptors() { close(); }
  PortDescriptors(const PortDescriptors&) = delete;
  PortDescriptors& operator=(const PortDescriptors&) = delete;

  // One call on the descriptor; false once close() has begun (the call then fails with EBADF).
  class Use {
   public:
    explicit Use(PortDescriptors& d) : d_(d), entered_(d.enter()) {}
    ~Use() {
      if (entered_) d_.leave();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    explicit operator bool() const { return entered_; }

   private:
    PortDescriptors& d_;
    bool entered_;
  };

  // The descriptor, for a call inside a Use.
  int fd() const { return fd_; }
  bool interrupted() const { return interrupted_.load(); }
  void interrupt();
  // `release` is given the descriptor once, right before it is closed.
  void close(const std::function<void(int fd)>& release = {});

  // Readiness for `events`, the deadline, or interrupt(). EINTR counts as Ready: look again.
  Wake waitFor(short events, const Deadline& deadline, int& error);
  // Sleeps until `until` unless interrupt() comes first; false when it came.
  bool settle(Clock::time_point until);
  // Writes the bytes with `put` (the descriptor's write or send: a count, or -1 with errno) until
  // they are out or `deadline` has passed; the errno of a failure goes through `failure` first.
  IoResult writeAll(const uint8_t* data, std::size_t count, const Deadline& deadline,
                    const std::function<ssize_t(const uint8_t*, std::size_t)>& put,
                    const std::function<int(int)>& failure);

 private:
  bool enter();
  void leave();

  int fd_;
  int wakeFd_;
  std::mutex stateMutex_;
  std::condition_variable idle_;
  int active_ = 0;
  bool closing_ = false;
  std::atomic<bool> interrupted_{false};
};

}  // namespace vq::platform
