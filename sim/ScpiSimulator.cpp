/*
 * Runs a ScpiInstrument on one background thread, behind a loopback socket or a pseudo-terminal.
 * start() opens the descriptors and launches serve(), which hands each connection to
 * serveConnection(); that cuts the incoming bytes into lines, passes them to the instrument and
 * sends its answers through writeAll(). Waits go through waitFor(), which also polls wakeFd_, so
 * stop() can end the thread while it is idle or in the middle of a delay.
 */
#include "sim/ScpiSimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vq {

namespace {

// A line longer than this is no command of a logger; it is thrown away.
constexpr std::size_t kLineLimit = 4096;

}  // namespace

ScpiSimulator::ScpiSimulator(ScpiSimOptions options) : instrument_(std::move(options)) {}

ScpiSimulator::~ScpiSimulator() { stop(); }

bool ScpiSimulator::start(std::string& error) {
  // Created first because waitFor() polls it in every wait of the serving thread.
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    error = std::string("eventfd: ") + std::strerror(errno);
    return false;
  }
  if (instrument_.options().pty) {
    if (!pty_.open(error)) return false;
  } else {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With port 0 the kernel picks a free port; getsockname() below reads back the real one for
    // path().
    a.sin_port = htons(instrument_.options().tcpPort);
    socklen_t size = sizeof a;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 4) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
      error = "loopback port " + std::to_string(instrument_.options().tcpPort) + ": " +
              std::strerror(errno);
      return false;
    }
    port_ = ntohs(a.sin_port);
  }
  // Launched last: serve() uses the descriptors without a lock, so they must be in place by now.
  thread_ = std::thread([this] { serve(); });
  return true;
}

void ScpiSimulator::stop() {
  // Set before the eventfd is written, so that the thread sees the flag once it is woken.
  stopping_ = true;
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0) {
      // saturated: signalled already
    }
  }
  // The join comes before the closes, since the thread may still be polling these descriptors. The
  // -1 values let a second call, such as the destructor's, skip them.
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
  pty_.close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
}

std::string ScpiSimulator::path() const {
  if (instrument_.options().pty) return pty_.slavePath();
  return "tcp://127.0.0.1:" + std::to_string(port_);
}

bool ScpiSimulator::waitFor(int fd, bool forWrite, int timeoutMs) {
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0}};
  for (;;) {
    // With `fd` -1 only wakeFd_ is polled, which turns the call into a sleep of `timeoutMs` that
    // stop() can cut short.
    const int rc = ::poll(fds, fd >= 0 ? 2 : 1, timeoutMs);
    if (stopping_ || fds[0].revents != 0) return false;
    if (rc < 0 && errno == EINTR) continue;
    // Also reached on a timeout or a hang-up of `fd`; the caller's next read or write finds out
    // which.
    return true;
  }
}

bool ScpiSimulator::writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // send() works on sockets only, hence write() for the terminal. MSG_NOSIGNAL turns a peer that
    // has gone into an error instead of a SIGPIPE that would end the process.
    const ssize_t n = instrument_.options().pty
                          ? ::write(fd, bytes.data() + done, bytes.size() - done)
                          : ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!waitFor(fd, true)) return false;
      continue;
    }
    return false;
  }
  return true;
}

void ScpiSimulator::serveConnection(int fd) {
  std::string line;
  bool discarding = false;  // the rest of a line beyond the limit
  char chunk[1024];
  while (waitFor(fd, false)) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) return;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return;
    }
    for (ssize_t i = 0; i < n; ++i) {
      const char c = chunk[i];
      if (c != '\n') {
        // The first 4096 characters are kept; one more marks the line as too long, and the next LF
        // clears both.
        if (line.size() < kLineLimit) {
          line += c;
        } else {
          discarding = true;
        }
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (discarding) {
        discarding = false;
        line.clear();
        continue;
      }
      const ScpiInstrument::Reply reply = instrument_.handle(line);
      line.clear();
      readings_ = instrument_.readings();
      if (reply.drop) {
        ++drops_;
        return;
      }
      if (reply.delayMs > 0 && !waitFor(-1, false, reply.delayMs)) return;
      if (!reply.answer.empty() && !writeAll(fd, reply.answer)) return;
    }
  }
}

void ScpiSimulator::serve() {
  if (instrument_.options().pty) {
    ++connections_;
    serveConnection(pty_.master());
    return;
  }
  while (waitFor(listenFd_, false)) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    serveConnection(fd);
    ::close(fd);
  }
}

}  // namespace vq
