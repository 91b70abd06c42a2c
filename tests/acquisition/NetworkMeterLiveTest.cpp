// A serial meter behind a network serial server (a raw TCP socket that carries the line's bytes,
// as ser2net does): the program reads it through a tcp:// path beside a meter on a terminal, and
// a connection the server drops is opened again at the next tick, in the same run.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/acquisition/LiveFixture.h"

namespace vq {
namespace {

using acqtest::LiveFixture;
using acqtest::readingOfFrame;

// Relays one loopback connection at a time to a terminal's path, byte for byte both ways.
class SerialServer {
 public:
  explicit SerialServer(std::string device) : device_(std::move(device)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listen_, 4), 0);
    socklen_t size = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { serve(); });
  }
  ~SerialServer() {
    stopping_ = true;
    poke();
    thread_.join();
    ::close(listen_);
    ::close(wake_);
  }
  std::string path() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
  // Closes the connection of the moment; the next one is served again.
  void drop() {
    dropRequested_ = true;
    poke();
  }
  int connections() const { return connections_.load(); }

 private:
  void poke() {
    const uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) return;
  }
  bool wakeRead() {
    uint64_t n = 0;
    if (::read(wake_, &n, sizeof n) < 0) return false;
    return true;
  }
  void serve() {
    while (!stopping_) {
      pollfd p[2] = {{listen_, POLLIN, 0}, {wake_, POLLIN, 0}};
      ::poll(p, 2, -1);
      if (p[1].revents) wakeRead();
      if (stopping_) return;
      if (!(p[0].revents & POLLIN)) continue;
      const int peer = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      const int line = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      ++connections_;
      relay(peer, line);
      ::close(peer);
      if (line >= 0) ::close(line);
    }
  }
  void relay(int peer, int line) {
    char buffer[512];
    for (;;) {
      pollfd p[3] = {{peer, POLLIN, 0}, {line, POLLIN, 0}, {wake_, POLLIN, 0}};
      ::poll(p, 3, -1);
      if (p[2].revents) {
        wakeRead();
        if (stopping_ || dropRequested_.exchange(false)) return;
      }
      if (p[0].revents) {
        const ssize_t n = ::read(peer, buffer, sizeof buffer);
        if (n <= 0 || ::write(line, buffer, static_cast<size_t>(n)) != n) return;
      }
      if (p[1].revents) {
        const ssize_t n = ::read(line, buffer, sizeof buffer);
        if (n <= 0 || ::send(peer, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) return;
      }
    }
  }

  std::string device_;
  int listen_ = -1;
  int wake_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> dropRequested_{false};
  std::atomic<int> connections_{0};
};

struct NetworkMeterLive : LiveFixture {};

TEST_F(NetworkMeterLive, AMeterOnATcpPathIsReadBesideOneOnATerminalAndAfterADroppedConnection) {
  addMeter(0, "metrix35:value=1.25,fast=1");
  addMeter(1, "metrix45:value=2.5,fast=1");
  SerialServer server(sims[0]->devicePath());
  paths.setPath(0, server.path());
  const float networkValue = readingOfFrame(sims[0]->options(), 1).value();
  const float serialValue = readingOfFrame(sims[1]->options(), 1).value();

  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 3; }));
  SampleRecord last = samples().back();
  EXPECT_TRUE(last.portValid[0]);
  EXPECT_FLOAT_EQ(last.portValue[0], networkValue);
  EXPECT_FLOAT_EQ(last.portValue[1], serialValue);

  server.drop();
  ASSERT_TRUE(runUntil([&] { return server.connections() >= 2; }, 30));
  const int reconnectedAt = sampleCount();
  ASSERT_TRUE(runUntil(
      [&] { return sampleCount() >= reconnectedAt + 2 && samples().back().portValid[0]; }, 30))
      << sampleCount() - reconnectedAt << " samples since the new connection";
  last = samples().back();
  EXPECT_FLOAT_EQ(last.portValue[0], networkValue);
  EXPECT_TRUE(last.portValid[1]);
  EXPECT_TRUE(session.stop());
}

}  // namespace
}  // namespace vq
