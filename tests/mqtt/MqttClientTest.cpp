// The broker connection against a real mosquitto: delivery in order with the retained status,
// a broker that is down at start and comes later, the queue bound while it is away, a refused
// password, and TLS with a certificate made for the test.

#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "mqtt/MqttClient.h"
#include "tests/mqtt/MqttBroker.h"

namespace vq::mqtt {
namespace {

using testing::MqttBroker;
using testing::onTopic;
using testing::Received;
using testing::Subscriber;
using Clock = std::chrono::steady_clock;

// Collects the client's events (they come from its threads).
struct Events {
  std::mutex mutex;
  std::vector<MqttEvent> seen;
  void attach(MqttClient& client) {
    client.setEventHandler([this](const MqttEvent& e) {
      std::lock_guard<std::mutex> lock(mutex);
      seen.push_back(e);
    });
  }
  std::vector<MqttEvent::Kind> kinds() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<MqttEvent::Kind> out;
    for (const MqttEvent& e : seen) out.push_back(e.kind);
    return out;
  }
};

MqttClientConfig configFor(const MqttBroker& broker, const std::string& id) {
  MqttClientConfig c;
  std::string error;
  c.url = *parseMqttUrl(broker.url(), error);
  c.clientId = id;
  c.statusTopic = "t/" + id + "/status";
  return c;
}

std::vector<std::string> payloads(const std::vector<Received>& ms) {
  std::vector<std::string> out;
  for (const Received& r : ms) out.push_back(r.payload);
  return out;
}

std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> out;
  for (int n = from; n <= to; ++n) out.push_back(std::to_string(n));
  return out;
}

bool hasAtLeast(const std::vector<Received>& all, const std::string& topic, std::size_t n) {
  return onTopic(all, topic).size() >= n;
}

// The TCP_NODELAY flag of this process's sockets that are connected to `port` on loopback.
std::vector<int> noDelayOfSocketsTo(int port) {
  std::vector<int> flags;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return flags;
  while (const dirent* e = ::readdir(dir)) {
    const int fd = std::atoi(e->d_name);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (fd <= 2 || ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != port)
      continue;
    int flag = -1;
    socklen_t flagLen = sizeof flag;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &flag, &flagLen) == 0)
      flags.push_back(flag != 0 ? 1 : 0);
  }
  ::closedir(dir);
  return flags;
}

TEST(MqttClient, TcpNoDelayIsOnUnlessSwitchedOff) {
  MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  for (const bool noDelay : {true, false}) {
    SCOPED_TRACE(noDelay);
    MqttClientConfig config = configFor(broker, "nodelay");
    config.tcpNoDelay = noDelay;
    MqttClient client(config);
    std::string error;
    ASSERT_TRUE(client.start(error)) << error;
    for (const auto end = Clock::now() + std::chrono::seconds(5);
         !client.connected() && Clock::now() < end;)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(noDelayOfSocketsTo(broker.port()), std::vector<int>{noDelay ? 1 : 0});
    client.stop(std::chrono::milliseconds(0));
  }
}

TEST(MqttClient, DeliversEveryMessageInOrderBetweenOnlineAndOffline) {
  MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  Subscriber sub(broker.port(), "t/#");
  ASSERT_TRUE(sub.waitSubscribed());
  MqttClient client(configFor(broker, "order"));
  Events events;
  events.attach(client);
  std::string error;
  ASSERT_TRUE(client.start(error)) << error;
  for (int n = 1; n <= 2000; ++n) client.publish({"t/order/v", std::to_string(n)});
  ASSERT_TRUE(sub.waitUntil([](const auto& all) { return hasAtLeast(all, "t/order/v", 2000); }))
      << onTopic(sub.messages(), "t/order/v").size() << " queued " << client.queued()
      << " in flight " << client.inFlight();
  const MqttClient::Summary summary = client.stop(std::chrono::seconds(5));
  EXPECT_EQ(summary.dropped, 0u);
  EXPECT_EQ(summary.undelivered, 0u);
  ASSERT_TRUE(sub.waitUntil([](const auto& all) {
    const auto s = onTopic(all, "t/order/status");
    return !s.empty() && s.back().payload == "offline";
  }));
  EXPECT_EQ(payloads(onTopic(sub.messages(), "t/order/v")), numbered(1, 2000));
  EXPECT_EQ(payloads(onTopic(sub.messages(), "t/order/status")),
            (std::vector<std::string>{"online", "offline"}));
  EXPECT_EQ(events.kinds(), std::vector<MqttEvent::Kind>{MqttEvent::Connected});

  // A later subscriber finds the retained status.
  Subscriber late(broker.port(), "t/order/status");
  ASSERT_TRUE(late.waitUntil([](const auto& all) { return !all.empty(); }));
  EXPECT_TRUE(late.messages()[0].retained);
  EXPECT_EQ(late.messages()[0].payload, "offline");
}

// At QoS 0 a broker that froze (SIGSTOP) keeps the connection open until the keep-alive gives
// up, and what was written meanwhile went unseen while "messages are kept" was said. The loss
// names those messages, and the run's summary counts them.
TEST(MqttClient, AtQos0AFrozenBrokerCountsWhatItNeverConfirmed) {
  MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  Subscriber sub(broker.port(), "t/frozen/v");
  ASSERT_TRUE(sub.waitSubscribed());
  MqttClientConfig config = configFor(broker, "frozen");
  config.qos = 0;
  config.keepAliveSeconds = 5;  // libmosquitto's least
  MqttClient client(config);
  Events events;
  events.attach(client);
  std::string error;
  ASSERT_TRUE(client.start(error)) << error;
  for (int n = 1; n <= 5; ++n) client.publish({"t/frozen/v", std::to_string(n)});
  ASSERT_TRUE(sub.waitUntil([](const auto& all) { return all.size() >= 5; }));

  ASSERT_EQ(::kill(broker.pid(), SIGSTOP), 0);
  for (int n = 6; n <= 25; ++n) client.publish({"t/frozen/v", std::to_string(n)});
  const auto lost = [&] {
    const std::vector<MqttEvent::Kind> k = events.kinds();
    return std::find(k.begin(), k.end(), MqttEvent::Lost) != k.end();
  };
  // Two keep-alive periods: one to ask, one to give up.
  for (const auto end = Clock::now() + std::chrono::seconds(20); !lost() && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ::kill(broker.pid(), SIGCONT);
  ASSERT_TRUE(lost()) << "the keep-alive found no loss";
  uint64_t unconfirmed = 0;
  {
    std::lock_guard<std::mutex> lock(events.mutex);
    for (const MqttEvent& e : events.seen)
      if (e.kind == MqttEvent::Lost) unconfirmed = e.unconfirmed;
  }
  // The 20 written while it was frozen at least; none of those before its last answer is
  // counted beyond the first five.
  EXPECT_GE(unconfirmed, 20u);
  EXPECT_LE(unconfirmed, 25u);
  const MqttClient::Summary summary = client.stop(std::chrono::milliseconds(0));
  EXPECT_EQ(summary.unconfirmed, unconfirmed);
}

// The broker is down when the client starts; what was published meanwhile arrives once it is
// there, the newest `queueBound` of it, and the rest is counted.
TEST(MqttClient, ABrokerDownAtStartGetsTheNewestQueuedMessagesWhenItComes) {
  MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  {
    Subscriber sub(broker.port(), "t/late/v", "late-sub");
    ASSERT_TRUE(sub.waitSubscribed());
  }
  broker.stop();
  MqttClientConfig config = configFor(broker, "late");
  config.queueBound = 10;
  MqttClient client(config);
  Events events;
  events.attach(client);
  std::string error;
  ASSERT_TRUE(client.start(error)) << error;
  for (int n = 1; n <= 25; ++n) client.publish({"t/late/v", std::to_string(n)});
  const auto reported = [&] { return !events.kinds().empty(); };
  for (const auto end = Clock::now() + std::chrono::seconds(5); !reported() && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(events.kinds(), std::vector<MqttEvent::Kind>{MqttEvent::Unreachable});
  EXPECT_EQ(client.dropped(), 15u);

  ASSERT_TRUE(broker.start()) << broker.log();
  Subscriber sub(broker.port(), "t/late/v", "late-sub");
  ASSERT_TRUE(sub.waitUntil([](const auto& all) { return all.size() >= 10; }, 15));
  EXPECT_EQ(payloads(sub.messages()), numbered(16, 25));
  const MqttClient::Summary summary = client.stop(std::chrono::seconds(2));
  EXPECT_EQ(summary.dropped, 15u);
  EXPECT_EQ(events.kinds(),
            (std::vector<MqttEvent::Kind>{MqttEvent::Unreachable, MqttEvent::Connected}));
}

TEST(MqttClient, AWrongPasswordIsReportedOnceAndStopDoesNotWait) {
  MqttBroker broker({"bench", "right", false});
  ASSERT_TRUE(broker.ok()) << broker.log();
  MqttClientConfig config = configFor(broker, "refused");
  config.url.user = "bench";
  config.password = "wrong";
  MqttClient client(config);
  Events events;
  events.attach(client);
  std::string error;
  ASSERT_TRUE(client.start(error)) << error;
  client.publish({"t/refused/v", "1"});
  for (const auto end = Clock::now() + std::chrono::seconds(5);
       events.kinds().empty() && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(events.kinds(), std::vector<MqttEvent::Kind>{MqttEvent::Refused});
  EXPECT_TRUE(events.seen[0].code == 4 || events.seen[0].code == 5) << events.seen[0].code;
  const auto begin = Clock::now();
  const MqttClient::Summary summary = client.stop(std::chrono::seconds(5));
  // Generous for a loaded machine; a stop that waited for the drain or the back-off takes 5 s.
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(3));
  EXPECT_EQ(summary.undelivered, 1u);
}

TEST(MqttClient, TlsWithTheTestCaDeliversAndAnUnknownCaIsReported) {
  MqttBroker broker({"", "", true});
  ASSERT_TRUE(broker.ok()) << broker.log();
  Subscriber sub(broker.port(), "t/#");
  ASSERT_TRUE(sub.waitSubscribed());
  std::string error;
  MqttClientConfig config = configFor(broker, "tls");
  config.url = *parseMqttUrl("mqtts://127.0.0.1:" + std::to_string(broker.tlsPort()), error);
  config.caFile = broker.caFile();
  {
    MqttClient client(config);
    ASSERT_TRUE(client.start(error)) << error;
    client.publish({"t/tls/v", "over TLS"});
    EXPECT_TRUE(sub.waitUntil([](const auto& all) { return hasAtLeast(all, "t/tls/v", 1); }));
    client.stop(std::chrono::seconds(2));
  }
  config.caFile.clear();  // the system's authorities do not know the test's
  MqttClient untrusted(config);
  Events events;
  events.attach(untrusted);
  ASSERT_TRUE(untrusted.start(error)) << error;
  for (const auto end = Clock::now() + std::chrono::seconds(5);
       events.kinds().empty() && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(events.kinds(), std::vector<MqttEvent::Kind>{MqttEvent::Unreachable});
  untrusted.stop(std::chrono::seconds(1));

  config.caFile = broker.dir() + "/missing.crt";
  MqttClient missing(config);
  EXPECT_FALSE(missing.start(error));
  EXPECT_NE(error.find("missing.crt cannot be read"), std::string::npos) << error;
}

}  // namespace
}  // namespace vq::mqtt
