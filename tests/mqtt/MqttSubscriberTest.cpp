// The subscription against a real mosquitto: a station's samples published through the real
// publisher come back through the subscriber and the feed, every one in order and once; a
// broker that goes away and comes back is said once each way and the subscriptions are made
// again; a refused password is said once.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "mqtt/MqttPublisher.h"
#include "mqtt/MqttSubscriber.h"
#include "mqtt/Stations.h"
#include "tests/mqtt/MqttBroker.h"

namespace vq::mqtt {
namespace {

using testing::MqttBroker;
using Clock = std::chrono::steady_clock;

// What the subscriber handed over, from its thread.
struct Inbox {
  // Guards both lists, which the handlers fill while the test thread looks at them.
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> messages;
  std::vector<MqttEvent::Kind> events;
  // Called before start so that the first connection event is not missed. Topic and payload arrive
  // as views and are copied into strings, as the lists outlive the call.
  void attach(MqttSubscriber& s) {
    s.setMessageHandler([this](std::string_view topic, std::string_view payload) {
      std::lock_guard<std::mutex> lock(mutex);
      messages.emplace_back(std::string(topic), std::string(payload));
    });
    s.setEventHandler([this](const MqttEvent& e) {
      std::lock_guard<std::mutex> lock(mutex);
      events.push_back(e.kind);
    });
  }
  // Runs done with the mutex held, so the condition may read the lists directly but must not lock
  // the mutex again, which would block for good. The sleep is outside the lock to let the handlers
  // in. False means that the time ran out.
  template <typename F>
  bool waitFor(F done, int seconds = 10) {
    for (const auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (done()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

MqttSubscriberConfig subscriberFor(const MqttBroker& broker, const std::string& filter) {
  MqttSubscriberConfig c;
  std::string error;
  c.url = *parseMqttUrl(broker.url(), error);
  c.filters = {filter};
  return c;
}

// Being connected is not enough: a message that is not retained and is published before the broker
// has the subscription would never arrive. The tests wait here before they publish.
bool subscribedWithin(const MqttSubscriber& s, int seconds = 10) {
  for (const auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
    if (s.subscribed()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

struct Station {
  Tables tables;
  // Must stay declared before the publisher, which is built with it as its sink; members are
  // constructed in the order of their declaration, not of the initializer list.
  MqttClient client;
  MqttPublisher publisher;
  explicit Station(const MqttBroker& broker)
      : client(config(broker)), publisher(client, "lab", "b1", Language::English) {
    tables.ports[0].meterType = meter::Metrix45;
    tables.ports[0].countRange = 20000;
    tables.ports[0].unitCode[0] = 'V';
    GraphRecord& g = tables.graphs[0];
    g.slotFree = false;
    g.source[0] = 0;
    std::snprintf(g.unitText, sizeof g.unitText, "V");
  }
  // Static because it runs in the initializer list, before the tables and the publisher can be
  // relied on.
  static MqttClientConfig config(const MqttBroker& broker) {
    MqttClientConfig c;
    std::string error;
    c.url = *parseMqttUrl(broker.url(), error);
    c.statusTopic = "lab/b1/status";
    return c;
  }
  // Sample n at 100 ms steps: port 1 and graph 1 are n / 8.
  void publish(int n) {
    SampleRecord r{};
    r.kind = entry::Sample;
    // Sample 123 is 12 s and 300 ms after the start, with the value 15.375. Eighths are exact in
    // binary, so the values can be compared for equality after the trip through text.
    r.time.seconds = 1797601203 + n / 10;
    r.time.millis = static_cast<uint16_t>(n % 10 * 100);
    r.portValue[0] = r.graphValue[0] = static_cast<float>(n) / 8;
    r.portValid[0] = r.graphValid[0] = true;
    publisher.onSample(tables, r);
  }
};

TEST(MqttSubscriber, AStationsSamplesComeBackInOrderOnceEachThroughABrokerRestart) {
  MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  MqttSubscriber sub(subscriberFor(broker, "lab/b1/#"));
  Inbox inbox;
  inbox.attach(sub);
  std::string error;
  ASSERT_TRUE(sub.start(error)) << error;
  ASSERT_TRUE(subscribedWithin(sub));

  Station station(broker);
  ASSERT_TRUE(station.client.start(error)) << error;
  station.publisher.onSeriesMarker(station.tables, 100);
  station.publisher.onMeasurementChanged(station.tables, true, 100);
  for (int n = 0; n < 300; ++n) station.publish(n);
  // Each sample: port and graph as JSON and as the plain number.
  ASSERT_TRUE(inbox.waitFor([&] { return inbox.messages.size() >= 2 + 300 * 4; }))
      << inbox.messages.size();

  broker.stop();
  // The second event is the loss. Waiting for it before the broker starts again makes sure the
  // subscriber noticed the outage; the third event is the reconnection, after which the
  // subscription still has to be made anew.
  ASSERT_TRUE(inbox.waitFor([&] { return inbox.events.size() >= 2; }));
  ASSERT_TRUE(broker.start()) << broker.log();
  ASSERT_TRUE(inbox.waitFor([&] { return inbox.events.size() >= 3; }, 15));
  ASSERT_TRUE(subscribedWithin(sub));
  for (int n = 300; n < 400; ++n) station.publish(n);
  ASSERT_TRUE(inbox.waitFor(
      [&] {
        // 49.875 is 399 / 8, the value of the last sample, looked for in the JSON of its graph,
        // which is published after that of its port.
        for (const auto& [topic, payload] : inbox.messages)
          if (topic == "lab/b1/graph/1" && payload.find("\"value\":49.875") != std::string::npos)
            return true;
        return false;
      },
      15));
  station.client.stop(std::chrono::seconds(2));
  // Both sides are stopped before the lists are read, because from here on the test reads them
  // without the mutex.
  sub.stop();
  EXPECT_EQ(inbox.events, (std::vector<MqttEvent::Kind>{MqttEvent::Connected, MqttEvent::Lost,
                                                        MqttEvent::Reconnected}));

  StationFeed feed("lab", "b1");
  for (const auto& [topic, payload] : inbox.messages) feed.onMessage(topic, payload);
  feed.flush();
  ASSERT_TRUE(feed.meta());
  EXPECT_EQ(feed.meta()->rateMs, 100);
  std::vector<RemoteEntry> entries = feed.take();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].record.kind, entry::Marker);
  // Counts the samples and gives the value the next one must have. If sample 5 were lost, 0.75
  // would turn up where 0.625 is expected; a repeated one would show in the same way. The total of
  // 400 below catches samples missing at the end.
  int expected = 0;
  for (const RemoteEntry& e : entries) {
    const SampleRecord& r = e.record;
    if (r.kind != entry::Sample) continue;
    ASSERT_EQ(r.portValue[0], static_cast<float>(expected) / 8) << "sample " << expected;
    EXPECT_TRUE(r.portValid[0] && r.graphValid[0]);
    EXPECT_EQ(r.graphValue[0], r.portValue[0]);
    ++expected;
  }
  EXPECT_EQ(expected, 400);
  EXPECT_EQ(feed.refused(), 0u);
}

TEST(MqttSubscriber, ARefusedPasswordIsSaidOnce) {
  MqttBroker broker({"viewer", "right", false});
  ASSERT_TRUE(broker.ok()) << broker.log();
  MqttSubscriberConfig config = subscriberFor(broker, "velquor/#");
  config.url.user = "viewer";
  config.password = "wrong";
  // Caps the pause between attempts, so that a second refusal falls well within the 10 seconds
  // allowed for it below.
  config.reconnectMaxSeconds = 1;
  MqttSubscriber sub(config);
  Inbox inbox;
  inbox.attach(sub);
  std::string error;
  ASSERT_TRUE(sub.start(error)) << error;
  ASSERT_TRUE(inbox.waitFor([&] { return !inbox.events.empty(); }));
  // It goes on trying every second; the second refusal (seen in the broker's log) is not said.
  const auto refusals = [&] {
    const std::string log = broker.log();
    std::size_t n = 0;
    for (std::size_t at = log.find("not authorised"); at != std::string::npos;
         at = log.find("not authorised", at + 1))
      ++n;
    return n;
  };
  for (const auto end = Clock::now() + std::chrono::seconds(10);
       refusals() < 2 && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Proves that a second attempt was really refused. Without it, a single event would also be seen
  // from a subscriber that had given up after the first try.
  ASSERT_GE(refusals(), 2u) << broker.log();
  sub.stop();
  EXPECT_EQ(inbox.events, std::vector<MqttEvent::Kind>{MqttEvent::Refused});
  EXPECT_FALSE(sub.subscribed());
}

}  // namespace
}  // namespace vq::mqtt
