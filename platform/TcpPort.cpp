/*
 * Opens a TCP connection for a port path and runs it under the serial port's time-out and
 * event-character rules. openTcpPort() parses the path, tries the resolved addresses in turn and
 * hands the connected socket and an eventfd to a TcpPort. The reading calls first move what the
 * socket holds into input_ through pullAvailable(), under inputMutex_, and wait on the descriptors
 * only when that is not enough. Writes take a mutex of their own, so a waiting read does not hold
 * them up.
 */
#include "platform/TcpPort.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "platform/TimeoutRules.h"

namespace vq::platform {

namespace {

// As the serial port's: the newest data stay visible to a reader that was away.
constexpr std::size_t kInputLimit = 64 * 1024;

IoResult result(IoStatus status, std::size_t count, int error = 0) {
  return {status, count, error};
}

bool isHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// A connect that gives up after `limit`; 0 or errno.
int connectWithin(int fd, const sockaddr* address, socklen_t length,
                  std::chrono::milliseconds limit) {
  // The socket is non-blocking, so a connect that cannot finish at once reports EINPROGRESS and
  // goes on in the background.
  if (::connect(fd, address, length) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd p{fd, POLLOUT, 0};
  const int rc = ::poll(&p, 1, static_cast<int>(limit.count()));
  if (rc == 0) return ETIMEDOUT;
  if (rc < 0) return errno;
  int error = 0;
  socklen_t size = sizeof error;
  // POLLOUT comes for a refused connect as well as for a successful one; SO_ERROR holds the
  // outcome, 0 when connected.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
  return error;
}

}  // namespace

bool isTcpPath(std::string_view path) { return path.starts_with(kTcpScheme); }

std::optional<TcpAddress> parseTcpPath(std::string_view path) {
  if (!isTcpPath(path)) return std::nullopt;
  std::string_view rest = path.substr(kTcpScheme.size());
  TcpAddress address;
  std::string_view portText;
  if (rest.starts_with('[')) {
    const std::size_t close = rest.find(']');
    // `close == 1` is the empty host "[]". For "[::1]:5025" the bracket closes at index 4, the
    // host is the 3 characters "::1", and ":5025" is left for the port.
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    address.host = std::string(rest.substr(1, close - 1));
    for (char c : address.host)
      if (!(isHostChar(c) || c == ':')) return std::nullopt;
    rest.remove_prefix(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      portText = rest.substr(1);
      if (portText.empty()) return std::nullopt;
    }
  } else {
    // Without brackets the first colon ends the host, so a bare "::1" gives an empty host and is
    // refused. With no colon, substr(0, npos) takes the whole rest.
    const std::size_t colon = rest.find(':');
    address.host = std::string(rest.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = rest.substr(colon + 1);
      if (portText.empty()) return std::nullopt;
    }
    if (address.host.empty()) return std::nullopt;
    for (char c : address.host)
      if (!isHostChar(c)) return std::nullopt;
  }
  if (!portText.empty()) {
    unsigned value = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), value);
    // from_chars stops at the first non-digit, so the `end` check is what refuses "5025x". "70000"
    // fits an unsigned and needs the range check before the cast to 16 bits.
    if (ec != std::errc{} || end != portText.data() + portText.size() || value == 0 ||
        value > 65535)
      return std::nullopt;
    address.port = static_cast<uint16_t>(value);
  }
  return address;
}

PortOpenResult openTcpPort(const std::string& path, std::chrono::milliseconds limit) {
  PortOpenResult out;
  const std::optional<TcpAddress> address = parseTcpPath(path);
  if (!address) {
    out.error = systemError(EINVAL, path);
    return out;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address->port);
  if (::getaddrinfo(address->host.c_str(), service.c_str(), &hints, &found) != 0 ||
      found == nullptr) {
    out.error = systemError(ENOENT, path);
    return out;
  }
  int error = ECONNREFUSED;
  int fd = -1;
  // The first address that connects wins. After a failure fd goes back to -1, which is how the
  // code below the loop knows that none did; `error` then holds the last attempt's errno.
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    error = connectWithin(fd, a->ai_addr, a->ai_addrlen, limit);
    if (error == 0) break;
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    out.error = systemError(error, path);
    return out;
  }
  // A query is a few bytes and its answer is awaited: it must go out at once.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd < 0) {
    // errno is stored before fd is closed, since close may overwrite it.
    out.error = systemError(errno, path);
    ::close(fd);
    return out;
  }
  out.port = std::make_shared<TcpPort>(fd, wakeFd);
  return out;
}

// ---- lifetime of the descriptors -------------------------------------------------------------

TcpPort::TcpPort(int fd, int wakeFd) : io_(fd, wakeFd) {}

TcpPort::~TcpPort() { close(); }

void TcpPort::interrupt() { io_.interrupt(); }

void TcpPort::close() { io_.close(); }

// Records the errno in lost_ when it means that the connection is gone, and returns it unchanged
// so that callers can pass it on. The exchange succeeds only while lost_ is 0: an EPIPE after an
// ECONNRESET leaves lostError() at ECONNRESET.
int TcpPort::noteFailure(int error) {
  if (error == ECONNRESET || error == EPIPE || error == ECONNABORTED || error == ETIMEDOUT ||
      error == EHOSTUNREACH || error == ENETUNREACH || error == ENOTCONN) {
    int none = 0;
    lost_.compare_exchange_strong(none, error);
  }
  return error;
}

// ---- input queue -----------------------------------------------------------------------------

int TcpPort::pullAvailable() {
  uint8_t chunk[4096];
  const uint8_t eventChar = eventChar_;
  for (;;) {
    const ssize_t n = ::recv(io_.fd(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      const auto got = static_cast<std::size_t>(n);
      // Only newly received bytes are searched, so once the flag is cleared, bytes already in
      // input_ do not raise it again. An event character of 0 switches the search off.
      if (eventChar != 0 && std::find(chunk, chunk + got, eventChar) != chunk + got)
        eventCharSeen_ = true;
      input_.insert(input_.end(), chunk, chunk + got);
      // The oldest bytes go first: with 65000 queued and 4096 new, 69096 exceed the limit of 65536
      // and 3560 are dropped from the front.
      if (input_.size() > kInputLimit)
        input_.erase(input_.begin(),
                     input_.begin() + static_cast<std::ptrdiff_t>(input_.size() - kInputLimit));
      // A chunk that is not full means the socket was emptied; a full one may have left more
      // behind.
      if (got < sizeof chunk) return 0;
      continue;
    }
    // The instrument closed its side: nothing will come any more.
    if (n == 0) return noteFailure(ECONNRESET);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return noteFailure(errno);
  }
}

std::size_t TcpPort::takeInput(uint8_t* buffer, std::size_t count) {
  const std::size_t n = std::min(count, input_.size());
  const auto end = input_.begin() + static_cast<std::ptrdiff_t>(n);
  std::copy(input_.begin(), end, buffer);
  input_.erase(input_.begin(), end);
  return n;
}

void TcpPort::watchEventChar() { eventCharSeen_ = false; }

std::size_t TcpPort::bytesInInputQueue() {
  PortDescriptors::Use use(io_);
  if (!use) return 0;
  std::lock_guard lock(inputMutex_);
  pullAvailable();  // a failure shows in the next read
  return input_.size();
}

int TcpPort::drainInput() {
  PortDescriptors::Use use(io_);
  if (!use) return EBADF;
  std::lock_guard lock(inputMutex_);
  // Bytes still in the socket must be pulled in before the clear, or the next read would return
  // them as new. The queue is emptied even when the pull fails.
  const int error = pullAvailable();
  input_.clear();
  eventCharSeen_ = false;
  return error;
}

// ---- settings --------------------------------------------------------------------------------

ConfigureResult TcpPort::configure(const LineSettings& settings) {
  {
    // settingsMutex_ is held just for the copy, here and in read() and write(), so changing
    // time-outs does not wait for a blocked read; a call already running keeps the rules it
    // copied.
    std::lock_guard lock(settingsMutex_);
    timeouts_ = settings.timeouts;
  }
  eventChar_ = settings.eventChar;
  eventCharSeen_ = false;
  return {};
}

int TcpPort::setTimeouts(const Timeouts& timeouts) {
  std::lock_guard lock(settingsMutex_);
  timeouts_ = timeouts;
  return 0;
}

// ---- reading and writing ---------------------------------------------------------------------

IoResult TcpPort::read(uint8_t* buffer, std::size_t count) {
  PortDescriptors::Use use(io_);
  if (!use) return result(IoStatus::Failed, 0, EBADF);
  std::lock_guard lock(inputMutex_);
  // Checked once the lock is held, because the port may have been interrupted while this call
  // waited behind another reader.
  if (io_.interrupted()) return result(IoStatus::Interrupted, 0);
  ReadTimeouts rules;
  {
    std::lock_guard settings(settingsMutex_);
    rules = timeouts_.read;
  }
  // The clock starts after the lock is taken, so waiting for another reader uses up none of this
  // read's time.
  const auto start = Clock::now();
  if (count == 0) return result(IoStatus::Complete, 0);

  int error = pullAvailable();
  std::size_t got = takeInput(buffer, count);
  // Completeness is tested before the error: bytes that came before the connection broke are still
  // delivered, and the failure shows once they no longer fill a request.
  if (got == count) return result(IoStatus::Complete, got);
  if (error != 0) return result(IoStatus::Failed, got, error);
  if (returnsAtOnce(rules)) return result(IoStatus::TimedOut, got);
  const bool firstByteEnds = waitsForFirstByte(rules);
  if (firstByteEnds && got > 0) return result(IoStatus::TimedOut, got);

  // In the first-byte form the multiplier is a mark, not a factor, so only the constant counts.
  // Otherwise multiplier 2, constant 100 and 10 requested bytes give 2 × 10 + 100 = 120 ms.
  const Deadline total =
      firstByteEnds
          ? deadlineAfter(start, rules.totalConstant)
          : deadlineAfter(start, totalMs(rules.totalMultiplier, rules.totalConstant, count));
  // Bytes found in the queue count as received at the start: with 4 of 10 there and an interval of
  // 50, the read ends after 50 ms unless more come.
  auto lastByte = start;
  for (;;) {
    Deadline deadline = total;
    if (!firstByteEnds && rules.interval != 0 && got > 0) {
      const Deadline gap = deadlineAfter(lastByte, rules.interval);
      // The earlier limit rules: with a total of 1000 ms and an interval of 50, a byte at 980 ms
      // leaves 20 ms, not 50.
      if (gap && (!deadline || *gap < *deadline)) deadline = gap;
    }
    if (passed(deadline)) return result(IoStatus::TimedOut, got);
    switch (io_.waitFor(POLLIN, deadline, error)) {
      case PortDescriptors::Wake::Interrupted:
        return result(IoStatus::Interrupted, got);
      case PortDescriptors::Wake::Failed:
        return result(IoStatus::Failed, got, error);
      case PortDescriptors::Wake::TimedOut:
        // Back to the top, where passed() ends the read with the count so far.
        continue;
      case PortDescriptors::Wake::Ready:
        break;
    }
    error = pullAvailable();
    const std::size_t more = takeInput(buffer + got, count - got);
    if (more > 0) {
      got += more;
      lastByte = Clock::now();
    }
    if (got == count) return result(IoStatus::Complete, got);
    if (error != 0) return result(IoStatus::Failed, got, error);
    if (firstByteEnds && got > 0) return result(IoStatus::TimedOut, got);
  }
}

IoResult TcpPort::waitForEventChar(std::chrono::milliseconds limit) {
  PortDescriptors::Use use(io_);
  if (!use) return result(IoStatus::Failed, 0, EBADF);
  std::lock_guard lock(inputMutex_);
  if (io_.interrupted()) return result(IoStatus::Interrupted, 0);
  const Deadline deadline =
      limit == kNoLimit ? Deadline{}
                        : Deadline{Clock::now() + std::max(limit, std::chrono::milliseconds(0))};
  for (;;) {
    int error = pullAvailable();
    // Taking the flag also clears it, so each arrival ends one wait. It is tested before the
    // error, so a frame that was complete before the other side closed is still reported.
    if (eventCharSeen_.exchange(false)) return result(IoStatus::Complete, 0);
    if (error != 0) return result(IoStatus::Failed, 0, error);
    if (passed(deadline)) return result(IoStatus::TimedOut, 0);
    switch (io_.waitFor(POLLIN, deadline, error)) {
      case PortDescriptors::Wake::Interrupted:
        return result(IoStatus::Interrupted, 0);
      case PortDescriptors::Wake::Failed:
        return result(IoStatus::Failed, 0, error);
      case PortDescriptors::Wake::TimedOut:
      case PortDescriptors::Wake::Ready:
        // A time-out also goes round again: one last pull can still find the event character
        // before passed() gives up.
        break;
    }
  }
}

IoResult TcpPort::write(const uint8_t* data, std::size_t count) {
  PortDescriptors::Use use(io_);
  if (!use) return result(IoStatus::Failed, 0, EBADF);
  std::lock_guard lock(writeMutex_);
  if (io_.interrupted()) return result(IoStatus::Interrupted, 0);
  WriteTimeouts rules;
  {
    std::lock_guard settings(settingsMutex_);
    rules = timeouts_.write;
  }
  // Timed from when writeMutex_ is held, so queueing behind another write does not shorten this
  // one's limit.
  const Deadline deadline =
      deadlineAfter(Clock::now(), totalMs(rules.totalMultiplier, rules.totalConstant, count));
  return io_.writeAll(
      data, count, deadline,
      [this](const uint8_t* bytes, std::size_t n) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; without it SIGPIPE would
        // by default end the program.
        return ::send(io_.fd(), bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
      },
      [this](int error) { return noteFailure(error); });
}

}  // namespace vq::platform
