#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/TcpPort.h"

namespace vq::platform {
namespace {

using namespace std::chrono_literals;

// The host and port of a refused row are never compared.
struct PathCase {
  std::string_view path;
  bool ok;
  std::string_view host;
  uint16_t port;
};

TEST(TcpPath, TakesHostAndPortAndRefusesTheRest) {
  const PathCase cases[] = {
      {"tcp://127.0.0.1:5025", true, "127.0.0.1", 5025},
      {"tcp://dmm-bench.local", true, "dmm-bench.local", kScpiRawPort},
      {"tcp://[::1]:6000", true, "::1", 6000},
      {"tcp://[::1]", true, "::1", kScpiRawPort},
      {"tcp://host:65535", true, "host", 65535},
      {"tcp://", false, "", 0},
      {"tcp://:5025", false, "", 0},
      {"tcp://host:", false, "", 0},
      {"tcp://host:0", false, "", 0},
      {"tcp://host:65536", false, "", 0},
      {"tcp://host:50x", false, "", 0},
      {"tcp://host:-1", false, "", 0},
      {"tcp://ho st", false, "", 0},
      {"tcp://host/path", false, "", 0},
      {"tcp://[::1", false, "", 0},
      {"tcp://[]:5025", false, "", 0},
      {"tcp://[::1]x", false, "", 0},
      {"/dev/ttyS0", false, "", 0},
      {"TCP://host", false, "", 0},
  };
  for (const PathCase& c : cases) {
    const std::optional<TcpAddress> a = parseTcpPath(c.path);
    ASSERT_EQ(a.has_value(), c.ok) << c.path;
    if (!a) continue;
    EXPECT_EQ(a->host, c.host) << c.path;
    EXPECT_EQ(a->port, c.port) << c.path;
  }
  EXPECT_TRUE(isTcpPath("tcp://x"));
  EXPECT_FALSE(isTcpPath("/dev/usbtmc0"));
}

// A listening socket on a free loopback port, and the one connection it accepts.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port number makes bind pick a free port, which getsockname reads back below.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // From here the kernel completes connections by itself, so one thread can open the port first
    // and accept afterwards.
    EXPECT_EQ(::listen(fd_, 4), 0);
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    closePeer();
    if (fd_ >= 0) ::close(fd_);
  }
  std::string path() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  // Blocks until a connection is waiting, so call it only after a successful open.
  void accept() { peer_ = ::accept(fd_, nullptr, nullptr); }
  void send(std::string_view bytes) {
    // MSG_NOSIGNAL turns a send to a closed connection into an error instead of a SIGPIPE that
    // would end the test program.
    ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  std::string receive(std::size_t count) {
    std::string out(count, '\0');
    std::size_t got = 0;
    // TCP may deliver the bytes in pieces. A close or an error ends the loop early and the result
    // is then shorter than count.
    while (got < count) {
      const ssize_t n = ::recv(peer_, out.data() + got, count - got, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
  }
  void closePeer() {
    if (peer_ >= 0) ::close(peer_);
    // Marks the socket as closed, so that the destructor does not close the same number again.
    peer_ = -1;
  }
  void closeListener() {
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  uint16_t port_ = 0;
};

std::shared_ptr<SerialPort> connected(Listener& listener, const Timeouts& timeouts) {
  PortOpenResult r = openTcpPort(listener.path());
  EXPECT_TRUE(r.port) << r.error.number;
  // Returning here keeps accept() from blocking on a connection that never came; callers must
  // check for null.
  if (!r.port) return nullptr;
  listener.accept();
  LineSettings settings;
  settings.eventChar = '\n';
  settings.timeouts = timeouts;
  EXPECT_TRUE(r.port->configure(settings).ok());
  return r.port;
}

const Timeouts kShortTotal{{0, 0, 50}, {0, 200}};

TEST(TcpPort, AQueryAndItsAnswerEndingWithTheEventCharacter) {
  Listener server;
  auto port = connected(server, kShortTotal);
  ASSERT_TRUE(port);
  const std::string_view query = "READ?\n";
  EXPECT_EQ(port->write(reinterpret_cast<const uint8_t*>(query.data()), query.size()).status,
            IoStatus::Complete);
  EXPECT_EQ(server.receive(query.size()), query);

  // The watch starts before the answer is sent, so the newline cannot arrive ahead of it.
  port->watchEventChar();
  server.send("+1.2345E+00\n");
  EXPECT_EQ(port->waitForEventChar(2s).status, IoStatus::Complete);
  // Eleven characters and the newline: the wait has taken nothing out of the queue.
  EXPECT_EQ(port->bytesInInputQueue(), 12u);
  uint8_t buffer[64];
  const IoResult r = port->read(buffer, sizeof buffer);
  EXPECT_EQ(r.status, IoStatus::TimedOut);  // fewer bytes than asked: the total time ends it
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), r.count), "+1.2345E+00\n");
  EXPECT_EQ(port->lostError(), 0);

  // No event character yet: the wait runs to its limit, and the bytes stay queued.
  server.send("+2.0");
  EXPECT_EQ(port->waitForEventChar(30ms).status, IoStatus::TimedOut);
  // The 0 means success; it is not a count of the bytes dropped.
  EXPECT_EQ(port->drainInput(), 0);
  EXPECT_EQ(port->bytesInInputQueue(), 0u);
}

TEST(TcpPort, ReadFormsOfTheTimeoutRules) {
  Listener server;
  auto port = connected(server, kShortTotal);
  ASSERT_TRUE(port);
  uint8_t buffer[8];
  // The loop below waits for both bytes, as a read that returns at once could otherwise find only
  // one.
  server.send("ab");
  while (port->bytesInInputQueue() < 2) std::this_thread::yield();

  ASSERT_EQ(port->setTimeouts({{kMaxDword, 0, 0}, {}}), 0);  // at once, with what waits
  IoResult r = port->read(buffer, sizeof buffer);
  // Two bytes of the eight asked for count as a timeout, although the read did not wait.
  EXPECT_EQ(r.status, IoStatus::TimedOut);
  EXPECT_EQ(r.count, 2u);
  r = port->read(buffer, sizeof buffer);
  EXPECT_EQ(r.count, 0u);

  ASSERT_EQ(port->setTimeouts({{kMaxDword, kMaxDword, 2000}, {}}), 0);  // up to the first byte
  server.send("c");
  r = port->read(buffer, sizeof buffer);
  // One byte ends the read, but seven are still short of the request, hence TimedOut.
  EXPECT_EQ(r.status, IoStatus::TimedOut);
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(buffer[0], 'c');

  ASSERT_EQ(port->setTimeouts({{0, 0, 2000}, {}}), 0);  // the whole count
  server.send("1234");
  // Asks for exactly what was sent; a request for all eight would run to the time limit.
  r = port->read(buffer, 4);
  EXPECT_EQ(r.status, IoStatus::Complete);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "1234");
}

TEST(TcpPort, AConnectionClosedByTheInstrumentIsLost) {
  Listener server;
  auto port = connected(server, kShortTotal);
  ASSERT_TRUE(port);
  server.send("+1.0E+00\n");
  server.closePeer();
  uint8_t buffer[32];
  IoResult r = port->read(buffer, sizeof buffer);
  // What came before the close is still read; then the connection fails for good.
  if (r.status != IoStatus::Failed) {
    EXPECT_EQ(r.count, 9u);
    r = port->read(buffer, sizeof buffer);
  }
  EXPECT_EQ(r.status, IoStatus::Failed);
  EXPECT_NE(port->lostError(), 0);
  // A watch begun after the loss must report the failure, not run out its second as a timeout.
  port->watchEventChar();
  EXPECT_EQ(port->waitForEventChar(1s).status, IoStatus::Failed);
}

TEST(TcpPort, InterruptEndsAReadWithoutLimit) {
  Listener server;
  auto port = connected(server, {});
  ASSERT_TRUE(port);
  std::thread reader([&] {
    uint8_t buffer[4];
    EXPECT_EQ(port->read(buffer, sizeof buffer).status, IoStatus::Interrupted);
  });
  // The thread may not have reached read() yet, so an interrupt must also end a read that starts
  // after it; otherwise join() would hang.
  port->interrupt();
  reader.join();
  port->close();
  uint8_t b = 'x';
  EXPECT_EQ(port->write(&b, 1).error, EBADF);
}

TEST(TcpPort, OpenFailuresSayWhy) {
  Listener gone;
  const std::string path = gone.path();
  // The port number was free a moment ago and now has no listener, so connecting to it is refused.
  gone.closeListener();
  PortOpenResult r = openTcpPort(path);
  EXPECT_FALSE(r.port);
  EXPECT_EQ(r.error.number, ECONNREFUSED);
  EXPECT_EQ(r.error.context, path);

  // 99999 is above 65535, so the path itself is invalid and the error is not one of connecting.
  r = openTcpPort("tcp://127.0.0.1:99999");
  EXPECT_FALSE(r.port);
  EXPECT_EQ(r.error.number, EINVAL);
}

}  // namespace
}  // namespace vq::platform
