// What the publisher makes of the session's calls: which values of a sample go out on which
// topics (valid ones only), the series count, and the meta text only when it changed.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <vector>

#include "mqtt/MqttPublisher.h"
#include "mqtt/MqttSink.h"

namespace vq::mqtt {
namespace {

// Stands in for the client and records at once, without threads or a broker, so a test can look at
// the lists right after a call. The two lists show by which of the two methods a message came.
class ListSink : public MqttSink {
 public:
  void publish(MqttMessage m) override { sent.push_back(std::move(m)); }
  void publishRetained(MqttMessage m) override { retained.push_back(std::move(m)); }
  std::vector<MqttMessage> sent, retained;
};

// Two meters; graph 1 is port 1, graph 2 is port 1 / port 2, graph 3 is port 2.
struct Bench {
  Tables tables;
  Bench() {
    for (int p : {0, 1}) {
      tables.ports[p].meterType = meter::Metrix35;
      tables.ports[p].countRange = 2000;
      tables.ports[p].unitCode[0] = 'V';
    }
    for (int g : {0, 1, 2}) {
      GraphRecord& graph = tables.graphs[g];
      graph.slotFree = false;
      // Graph 3 reads port 2 and the other two start from port 1; the second source and the
      // division of graph 2 are added after the loop.
      graph.source[0] = g == 2 ? 1 : 0;
      std::snprintf(graph.unitText, sizeof graph.unitText, "V");
      graph.colour = g;
    }
    tables.graphs[1].source[1] = 1;
    tables.graphs[1].operation[0] = op::Div;
  }
  // Plays the part of the session: the graph values are worked out here, and the publisher gets
  // them ready in the record. Ports and graphs not set here stay invalid through the zeroed
  // record.
  SampleRecord sample(float p1, bool p1Valid, float p2, bool p2Valid) const {
    SampleRecord s{};
    s.kind = entry::Sample;
    s.time.seconds = 1797601203;
    s.portValue[0] = p1;
    s.portValid[0] = p1Valid;
    s.portValue[1] = p2;
    s.portValid[1] = p2Valid;
    s.graphValue[0] = p1;
    s.graphValid[0] = p1Valid;
    // A zero divisor gives infinity while the valid flag below stays true when both ports are
    // valid. This is how a value that is marked valid and still cannot be published reaches the
    // publisher.
    s.graphValue[1] = p2 == 0 ? std::numeric_limits<float>::infinity() : p1 / p2;
    s.graphValid[1] = p1Valid && p2Valid;
    s.graphValue[2] = p2;
    s.graphValid[2] = p2Valid;
    return s;
  }
};

std::vector<std::string> topicsOf(const std::vector<MqttMessage>& ms) {
  std::vector<std::string> out;
  for (const MqttMessage& m : ms) out.push_back(m.topic);
  return out;
}

TEST(MqttPublisher, EachValidValueGoesOutAsJsonAndAsPlainNumber) {
  Bench bench;
  ListSink sink;
  MqttPublisher pub(sink, "velquor", "b1", Language::English);
  pub.onSeriesMarker(bench.tables, 250);
  // The expected order is ports before graphs, and for each one the JSON topic before its plain
  // value. Two ports and graph 1 fill places 0 to 5, so graph 2 is at 6 and 7, with 1.5 / 0.5 = 3.
  pub.onSample(bench.tables, bench.sample(1.5f, true, 0.5f, true));
  EXPECT_EQ(topicsOf(sink.sent),
            (std::vector<std::string>{"velquor/b1/port/1", "velquor/b1/port/1/value",
                                      "velquor/b1/port/2", "velquor/b1/port/2/value",
                                      "velquor/b1/graph/1", "velquor/b1/graph/1/value",
                                      "velquor/b1/graph/2", "velquor/b1/graph/2/value",
                                      "velquor/b1/graph/3", "velquor/b1/graph/3/value"}));
  EXPECT_EQ(jsonField(sink.sent[6].payload, "value"), "3");
  EXPECT_EQ(sink.sent[7].payload, "3");
  EXPECT_EQ(jsonField(sink.sent[0].payload, "text"), "1.50 V");
  EXPECT_EQ(jsonField(sink.sent[0].payload, "series"), "1");
  for (const MqttMessage& m : sink.sent) EXPECT_FALSE(m.retain) << m.topic;
}

TEST(MqttPublisher, InvalidMissingAndInfiniteValuesAreNotPublished) {
  Bench bench;
  ListSink sink;
  MqttPublisher pub(sink, "velquor", "b1", Language::English);
  // Port 2 has no value: neither it nor the graphs that need it go out.
  pub.onSample(bench.tables, bench.sample(1.5f, true, 0.0f, false));
  EXPECT_EQ(topicsOf(sink.sent),
            (std::vector<std::string>{"velquor/b1/port/1", "velquor/b1/port/1/value",
                                      "velquor/b1/graph/1", "velquor/b1/graph/1/value"}));
  // Port 2 reads 0: graph 2 divides by it.
  sink.sent.clear();
  pub.onSample(bench.tables, bench.sample(1.5f, true, 0.0f, true));
  for (const MqttMessage& m : sink.sent) EXPECT_EQ(m.topic.find("graph/2"), std::string::npos);
  // Two ports and three graphs make five values with two messages each; without graph 2 that
  // leaves 8. The zero of port 2 itself is a reading and goes out.
  EXPECT_EQ(sink.sent.size(), 8u);
  // A series marker and a port without meter publish no values.
  sink.sent.clear();
  bench.tables.ports[1].meterType = meter::None;
  SampleRecord marker = bench.sample(1.5f, true, 1.0f, true);
  // The marker keeps values that are flagged valid, so it is the kind alone that must stop them.
  marker.kind = entry::Marker;
  pub.onSample(bench.tables, marker);
  EXPECT_TRUE(sink.sent.empty());
  // The record still calls port 2 valid, but the tables say that it has no meter, and that is
  // enough to keep its topics silent.
  pub.onSample(bench.tables, bench.sample(1.5f, true, 1.0f, true));
  for (const MqttMessage& m : sink.sent) EXPECT_EQ(m.topic.find("port/2"), std::string::npos);
}

TEST(MqttPublisher, SeriesCountsTheMarkersAsTheCsvCountsUlines) {
  Bench bench;
  ListSink sink;
  MqttPublisher pub(sink, "velquor", "b1", Language::English);
  // The marker comes before the sample because it is what raises the count: the samples of round n
  // must carry n.
  for (int n = 1; n <= 3; ++n) {
    pub.onSeriesMarker(bench.tables, 500);
    pub.onSample(bench.tables, bench.sample(1.0f, true, 1.0f, true));
    // The last message is the plain number of graph 3, which is no JSON object and so has no
    // series; the one before it is the JSON of the same value.
    EXPECT_EQ(jsonField(sink.sent.back().payload, "series"), std::nullopt);  // plain number
    EXPECT_EQ(jsonField(sink.sent[sink.sent.size() - 2].payload, "series"), std::to_string(n));
  }
}

TEST(MqttPublisher, MetaIsRetainedAndRepublishedOnlyWhenSomethingInItChanged) {
  Bench bench;
  ListSink sink;
  MqttPublisher pub(sink, "velquor", "b1", Language::English);
  pub.onMeasurementChanged(bench.tables, true, 250);
  ASSERT_EQ(sink.retained.size(), 1u);
  EXPECT_EQ(sink.retained[0].topic, "velquor/b1/meta");
  EXPECT_TRUE(sink.retained[0].retain);
  pub.onSample(bench.tables, bench.sample(1.0f, true, 1.0f, true));
  // Neither the sample nor the repeated call alters the meta text, so the one retained message
  // stays the only one. Publishing it with each sample would send the same text again and again.
  pub.onMeasurementChanged(bench.tables, true, 250);
  EXPECT_EQ(sink.retained.size(), 1u);

  // A unit that changed with the readings.
  std::snprintf(bench.tables.graphs[0].unitText, sizeof bench.tables.graphs[0].unitText, "A");
  // The tables were changed without telling the publisher. It finds out at the next sample, so
  // onSample has to compare the meta text too, not just onMeasurementChanged.
  pub.onSample(bench.tables, bench.sample(1.0f, true, 1.0f, true));
  ASSERT_EQ(sink.retained.size(), 2u);
  EXPECT_NE(sink.retained[1].payload.find("\"unit\":\"A\""), std::string::npos);
  // A colour, the rate, the end of the measurement.
  bench.tables.graphs[2].colour = 6;
  pub.onSample(bench.tables, bench.sample(1.0f, true, 1.0f, true));
  pub.onMeasurementChanged(bench.tables, true, 1000);
  pub.onMeasurementChanged(bench.tables, false, 1000);
  // Each of the three changes adds one message: colour at 2, rate at 3, end at 4, after the first
  // text and the unit. The count is asserted because the places are indexed below.
  ASSERT_EQ(sink.retained.size(), 5u);
  EXPECT_NE(sink.retained[2].payload.find("\"cyan\""), std::string::npos);
  EXPECT_NE(sink.retained[3].payload.find("\"rate_ms\":1000"), std::string::npos);
  EXPECT_NE(sink.retained[4].payload.find("\"running\":false"), std::string::npos);
}

}  // namespace
}  // namespace vq::mqtt
