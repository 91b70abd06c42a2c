#pragma once
// The program's end of a simulated meter in tests: the slave side opened with plain POSIX calls,
// raw, and read with poll() deadlines (generous ones: these never measure exact timing).

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace vq::simtest {

class SlaveEnd {
 public:
  explicit SlaveEnd(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios t{};
    if (tcgetattr(fd_, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~SlaveEnd() {
    if (fd_ >= 0) ::close(fd_);
  }
  SlaveEnd(const SlaveEnd&) = delete;
  SlaveEnd& operator=(const SlaveEnd&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool send(const std::string& bytes) {
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Reads until `count` bytes have arrived or `timeoutMs` has passed.
  std::string read(size_t count, int timeoutMs) {
    return readWhile(timeoutMs, [&](const std::string& got) { return got.size() < count; });
  }

  // Reads until `last` has arrived or `timeoutMs` has passed.
  std::string readThrough(char last, int timeoutMs) {
    return readWhile(timeoutMs,
                     [&](const std::string& got) { return got.empty() || got.back() != last; });
  }

  // True when the other side has gone (hang-up or an error on read).
  bool hungUp(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    if (p.revents & (POLLHUP | POLLERR)) return true;
    char c;
    return ::read(fd_, &c, 1) <= 0;
  }

 private:
  template <class More>
  std::string readWhile(int timeoutMs, More more) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (more(got)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
      // One byte at a time so that nothing past the wanted end is taken.
      char c;
      const ssize_t n = ::read(fd_, &c, 1);
      if (n <= 0) break;
      got.push_back(c);
    }
    return got;
  }

  int fd_ = -1;
};

}  // namespace vq::simtest
