// The receiving side without the network: the JSON reader, the meta text read back as the
// publisher wrote it, the station list and its table, and one station's messages put back
// together into samples in order, each once, with the series markers where they belong.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mqtt/Json.h"
#include "mqtt/MqttPayload.h"
#include "mqtt/RemoteTables.h"
#include "mqtt/Stations.h"

namespace vq::mqtt {
namespace {

TEST(Json, ReadsTheValuesOfAPayloadAndRefusesBrokenText) {
  const std::optional<JsonValue> v =
      parseJson(R"( {"a":[1,-2.5e3,true,null],"s":"\u00b0C \"x\" \ud83d\ude00","o":{"k":false}} )");
  ASSERT_TRUE(v);
  const JsonValue* a = v->find("a");
  ASSERT_TRUE(a && a->type == JsonValue::Array && a->items.size() == 4);
  EXPECT_EQ(a->items[1].number, -2500);
  EXPECT_TRUE(a->items[0].isInteger());
  EXPECT_FALSE(a->items[1].isInteger() && a->items[1].number != -2500);
  EXPECT_EQ(a->items[3].type, JsonValue::Null);
  EXPECT_EQ(v->find("s")->text,
            "\xc2\xb0"
            "C \"x\" \xf0\x9f\x98\x80");
  EXPECT_EQ(v->find("o")->find("k")->type, JsonValue::Bool);
  EXPECT_EQ(v->find("missing"), nullptr);

  std::string deep;
  for (int k = 0; k < 40; ++k) deep += '[';
  for (const std::string& bad :
       {std::string(""), std::string("{"), std::string("{\"a\":1,}"), std::string("[1 2]"),
        std::string("{\"a\":1} x"), std::string("\"tab\there\""), std::string("\"\\ud800\""),
        std::string("\"\\x\""), std::string("01x"), std::string("1e999"), std::string("-"),
        std::string("tru"), deep})
    EXPECT_FALSE(parseJson(bad)) << bad;
}

// Two meters; graph 1 is port 1 times 1000 (in mV), graph 3 is port 1 / port 2.
void setUpBench(Tables& t) {
  t.ports[0].meterType = meter::Metrix45;
  t.ports[1].meterType = meter::Vc506;
  GraphRecord& g1 = t.graphs[0];
  g1.slotFree = false;
  g1.source[0] = 0;
  g1.correctionOp[0] = op::Mul;
  g1.correction[0] = 1000;
  g1.colour = 2;
  std::snprintf(g1.unitText, sizeof g1.unitText, "mV");
  GraphRecord& g3 = t.graphs[2];
  g3.slotFree = false;
  g3.source[0] = 0;
  g3.source[1] = 1;
  g3.operation[0] = op::Div;
  g3.colour = 7;
  std::snprintf(g3.unitText, sizeof g3.unitText,
                "\xb0"
                "C");
}

TEST(StationMeta, ReadsBackWhatThePublisherWrites) {
  Tables tables;
  setUpBench(tables);
  std::string error;
  const std::optional<StationMeta> m =
      parseStationMeta(metaJson(tables, "bench-3", true, 250), error);
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(m->station, "bench-3");
  EXPECT_TRUE(m->running);
  EXPECT_EQ(m->rateMs, 250);
  ASSERT_EQ(m->ports.size(), 2u);
  EXPECT_EQ(m->ports[0].meterType, meter::Metrix45);
  EXPECT_EQ(m->ports[1].port, 1);
  EXPECT_EQ(m->ports[1].meterType, meter::Vc506);
  ASSERT_EQ(m->graphs.size(), 2u);
  const StationMeta::Graph& g1 = m->graphs[0];
  EXPECT_EQ(g1.graph, 0);
  ASSERT_EQ(g1.sources.size(), 1u);
  EXPECT_EQ(g1.sources[0].correctionOp, op::Mul);
  EXPECT_EQ(g1.sources[0].by, 1000.0f);
  EXPECT_EQ(g1.colour, 2);
  EXPECT_EQ(g1.unit, "mV");
  const StationMeta::Graph& g3 = m->graphs[1];
  EXPECT_EQ(g3.graph, 2);
  ASSERT_EQ(g3.sources.size(), 2u);
  EXPECT_EQ(g3.sources[1].port, 1);
  EXPECT_EQ(g3.operations, std::vector<int32_t>{op::Div});
  EXPECT_EQ(g3.colour, 7);
  EXPECT_EQ(g3.unit,
            "\xc2\xb0"
            "C");
}

std::string sample(const char* time, const char* value, int series = 1) {
  return std::string("{\"time\":\"") + time + "\",\"value\":" + value +
         ",\"unit\":\"V\",\"text\":\"x\",\"series\":" + std::to_string(series) + "}";
}

// The watching program's tables end up as the station's: what the views draw from.
TEST(RemoteTables, TheStationsMetaAndEntriesGoIntoTheTablesAsMeasuredHere) {
  Tables station;
  setUpBench(station);
  std::string error;
  const std::optional<StationMeta> meta =
      parseStationMeta(metaJson(station, "b1", true, 250), error);
  ASSERT_TRUE(meta) << error;
  Tables here;
  here.ports[3].meterType = meter::Gdm705;  // what the watching program had before
  here.graphs[5].slotFree = false;
  applyStationMeta(*meta, here);
  for (int p = 0; p < kPortCount; ++p)
    EXPECT_EQ(here.ports[p].meterType, station.ports[p].meterType);
  EXPECT_EQ(here.ports[0].countRange, countRangeOf(meter::Metrix45));
  for (int g = 0; g < kGraphCount; ++g) {
    SCOPED_TRACE(g);
    const GraphRecord& a = here.graphs[g];
    const GraphRecord& b = station.graphs[g];
    ASSERT_EQ(a.slotFree, b.slotFree);
    if (a.slotFree) continue;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a.source[k], b.source[k]);
      EXPECT_EQ(a.correctionOp[k], b.correctionOp[k]);
      if (b.correctionOp[k] != op::None) {
        EXPECT_EQ(a.correction[k], b.correction[k]);
      }
    }
    EXPECT_EQ(a.operation[0], b.operation[0]);
    EXPECT_EQ(a.operation[1], b.operation[1]);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_STREQ(a.unitText, b.unitText);  // Windows-1252 again: 0xB0 for the degree sign
    EXPECT_EQ(a.displayCounts, 40000);  // 20000 counts of the Metrix 4 1/2, doubled for the VC 506
  }

  StationFeed feed("velquor", "b1");
  feed.onMessage("velquor/b1/port/1", sample("2026-12-18T14:40:03.000+01:00", "1.5"));
  feed.onMessage("velquor/b1/port/1", sample("2026-12-18T14:40:03.250+01:00", "1.75"));
  feed.flush();
  const int32_t before = here.ring.count();
  for (const RemoteEntry& e : feed.take()) appendRemoteEntry(e.record, here);
  ASSERT_EQ(here.ring.count(), before + 3);
  EXPECT_EQ(here.ring.entry(before).kind, entry::Marker);
  const SampleRecord& newest = here.ring.entry(here.ring.count() - 1);
  EXPECT_EQ(newest.kind, entry::Sample);
  EXPECT_EQ(newest.portValue[0], 1.75f);
  EXPECT_EQ(newest.time.millis, 250);
}

// A recorded sample keeps the value as it came and gives each port the unit letter a meter's
// frame has, so that the M line reads as the station's own.
TEST(RemoteTables, ARecordedSampleHasTheValuesAsReceivedAndTheMetersUnitLetters) {
  struct Case {
    const char* unitMember;  // the payload's "unit" member, or none
    const char* field;       // the M line's unit field
  };
  const Case cases[] = {
      {R"(,"unit":"\u03a9")", "O"}, {R"(,"unit":"Hz")", "X"},     {R"(,"unit":"\u00b0C")", "C"},
      {R"(,"unit":"V")", "V"},      {R"(,"unit":"rpm")", "P"},    {"", "?"},
      {R"(,"unit":"\u0007")", "?"}, {R"(,"unit":"\u20ac")", "?"}, {R"(,"unit":"W")", "W"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unitMember);
    StationFeed feed("velquor", "b1");
    for (int p : {2, 4})
      feed.onMessage("velquor/b1/port/" + std::to_string(p),
                     std::string(R"({"time":"2026-12-18T14:40:03.000+01:00","value":1.2345678)") +
                         c.unitMember + R"(,"series":1})");
    feed.flush();
    const std::vector<RemoteEntry> entries = feed.take();
    ASSERT_EQ(entries.size(), 2u);  // the series marker and the sample
    const LineValues values = recordedValues(entries[1]);
    for (int p = 0; p < kPortCount; ++p) {
      ASSERT_EQ(values[p].valid, p == 1 || p == 3) << p;
      if (!values[p].valid) continue;
      EXPECT_EQ(values[p].value, 1.2345678f);
      char field[5];
      unitField(values[p].unitText, 4, field);
      EXPECT_STREQ(field, c.field);
    }
  }
}

TEST(StationMeta, RefusesAMetaTextThatCannotDescribeAStation) {
  const std::string ok = R"("station":"s","running":true,"rate_ms":250)";
  for (const std::string& bad : {
           std::string("not json"),
           std::string("[1]"),
           "{" + ok + "}",
           "{" + ok + R"(,"ports":[{"port":5,"meter":"vc506"}],"graphs":[]})",
           "{" + ok + R"(,"ports":[],"graphs":[{"graph":1,"sources":[],"operations":[]}]})",
           "{" + ok + R"(,"ports":[],"graphs":[{"graph":9,"sources":[{"port":1}]}]})",
           "{" + ok + R"(,"ports":[],"graphs":[{"graph":1,"sources":[{"port":1},{"port":2}],)" +
               R"("operations":[]}]})",
           "{" + ok + R"(,"ports":[],"graphs":[{"graph":1,"sources":[{"port":1},{"port":2}],)" +
               R"("operations":["%"]}]})",
           std::string(R"({"station":"s","running":"yes","rate_ms":250,"ports":[],"graphs":[]})"),
       }) {
    std::string error;
    EXPECT_FALSE(parseStationMeta(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // What a newer station adds is passed over.
  std::string error;
  const auto newer = parseStationMeta(
      "{" + ok + R"(,"site":"lab","ports":[{"port":1,"meter":"dmm9000","name":"x"}],"graphs":[]})",
      error);
  ASSERT_TRUE(newer) << error;
  EXPECT_EQ(newer->ports[0].meterType, meter::None);
}

// The entries of a feed as short texts: "M" for a marker, "S hh:mm:ss.mmm p1 p2 g1" with "-"
// for a value that is not valid.
std::vector<std::string> describe(const std::vector<RemoteEntry>& entries) {
  std::vector<std::string> out;
  for (const RemoteEntry& e : entries) {
    const SampleRecord& r = e.record;
    if (r.kind == entry::Marker) {
      out.push_back("M " + std::to_string(r.markerInterval()));
      continue;
    }
    std::string line = "S " + isoLocalTime(r.time).substr(11, 12);
    const auto add = [&](bool valid, float v) {
      char buf[32];
      std::snprintf(buf, sizeof buf, " %g", v);
      line += valid ? buf : " -";
    };
    add(r.portValid[0], r.portValue[0]);
    add(r.portValid[1], r.portValue[1]);
    add(r.graphValid[0], r.graphValue[0]);
    out.push_back(line);
  }
  return out;
}

TEST(StationFeed, PutsEachSampleTogetherOnceAndInOrder) {
  StationFeed feed("lab/velquor", "b1");
  Tables tables;
  setUpBench(tables);
  EXPECT_TRUE(feed.onMessage("lab/velquor/b1/meta", metaJson(tables, "b1", true, 500)));
  EXPECT_TRUE(feed.onMessage("lab/velquor/b1/status", "online"));
  EXPECT_EQ(feed.online(), true);
  const char* t1 = "2026-12-18T14:40:03.000+01:00";
  const char* t2 = "2026-12-18T14:40:03.500+01:00";
  const char* t3 = "2026-12-18T14:40:04.000+01:00";
  const std::vector<std::pair<std::string, std::string>> messages = {
      {"lab/velquor/b1/port/1", sample(t1, "1.5")},
      {"lab/velquor/b1/port/1/value", "1.5"},  // the plain number is not read
      {"lab/velquor/b1/port/2", sample(t1, "2")},
      {"lab/velquor/b1/graph/1", sample(t1, "1500")},
      {"lab/velquor/b2/port/1", sample(t2, "99")},  // another station
      {"lab/velquor/b1/port/1", sample(t2, "1.25")},
      {"lab/velquor/b1/port/1", sample(t2, "7")},  // the same topic again within the sample
      {"lab/velquor/b1/port/2", sample(t1, "2")},  // QoS 1 sent again after an outage
      {"lab/velquor/b1/graph/1", sample(t2, "1250")},
      {"lab/velquor/b1/port/2", sample(t3, "3", 2)},  // a new series at the station
      {"lab/velquor/b1/port/1", sample(t1, "1.5")},   // late: its sample was given out
  };
  for (const auto& [topic, payload] : messages) feed.onMessage(topic, payload);
  feed.flush();
  EXPECT_EQ(describe(feed.take()), (std::vector<std::string>{"M 500", "S 14:40:03.000 1.5 2 1500",
                                                             "S 14:40:03.500 1.25 - 1250", "M 500",
                                                             "S 14:40:04.000 - 3 -"}));
  EXPECT_EQ(feed.dropped(), 3u);
  EXPECT_EQ(feed.refused(), 0u);
  EXPECT_TRUE(feed.take().empty());

  // A lost connection marks the gap before the next sample, within the same series.
  feed.connectionLost();
  feed.onMessage("lab/velquor/b1/port/1", sample("2026-12-18T14:40:09.000+01:00", "4", 2));
  feed.flush();
  EXPECT_EQ(describe(feed.take()), (std::vector<std::string>{"M 500", "S 14:40:09.000 4 - -"}));
}

TEST(StationFeed, LeavesOutWhatIsNotTheDocumentedPayload) {
  StationFeed feed("velquor", "b1");
  for (const std::string& bad :
       {std::string("garbage"), std::string(R"({"time":"2026-12-18T14:40:03.000+01:00"})"),
        sample("yesterday", "1"), sample("2026-12-18T14:40:03.000+01:00", "\"1\""),
        sample("2026-12-18T14:40:03.000+01:00", "1e39")})
    feed.onMessage("velquor/b1/port/1", bad);
  feed.onMessage("velquor/b1/status", "maybe");
  feed.onMessage("velquor/b1/meta", "{}");
  feed.flush();
  EXPECT_TRUE(feed.take().empty());
  EXPECT_EQ(feed.refused(), 7u);
  EXPECT_FALSE(feed.online());
  EXPECT_FALSE(feed.meta());
}

TEST(SplitStationTopic, KnowsTheTopicsOfAStationAndNothingElse) {
  EXPECT_EQ(splitStationTopic("p/q", "p/q/s1/graph/8")->index, 7);
  EXPECT_EQ(splitStationTopic("p/q", "p/q/s1/status")->kind, StationTopic::Status);
  for (const char* other :
       {"p/q/s1/port/0", "p/q/s1/port/5", "p/q/s1/graph/9", "p/q/s1/port/1/value", "p/q/s1",
        "p/q//status", "p/qs/s1/status", "p/s1/status", "p/q/s1/port/12"})
    EXPECT_FALSE(splitStationTopic("p/q", other)) << other;
}

TEST(StationDirectory, ListsTheStationsWithTheirStatusMetersAndLastSample) {
  StationDirectory dir("velquor");
  Tables tables;
  setUpBench(tables);
  EXPECT_TRUE(dir.onMessage("velquor/bench-7/status", "online"));
  EXPECT_TRUE(dir.onMessage("velquor/bench-7/meta", metaJson(tables, "bench-7", true, 250)));
  EXPECT_TRUE(dir.onMessage("velquor/bench-2/status", "offline"));
  EXPECT_FALSE(dir.onMessage("velquor/bench-2/status", "offline"));
  EXPECT_TRUE(
      dir.onMessage("velquor/bench-7/port/1", sample("2026-12-18T14:40:03.250+01:00", "1")));
  EXPECT_FALSE(
      dir.onMessage("velquor/bench-7/graph/1", sample("2026-12-18T14:40:03.250+01:00", "1")));
  EXPECT_TRUE(dir.onMessage("velquor/ev\x1b[2Jil/status", "online"));
  EXPECT_FALSE(dir.onMessage("velquor/bench-7/meta", "{broken"));
  EXPECT_EQ(dir.refused(), 1u);
  ASSERT_EQ(dir.stations().size(), 3u);
  EXPECT_EQ(dir.stations()[0].name, "bench-2");

  EXPECT_EQ(stationTableText(dir.stations(), Language::English),
            "Station   Status   Meters                      Rate    Last sample\n"
            "bench-2   offline  -                           -       -\n"
            "bench-7   online   1: Metrix 4 1/2, 2: VC 506  250 ms  2026-12-18T14:40:03.250+01:00\n"
            "ev?[2Jil  online   -                           -       -\n");
  EXPECT_EQ(stationTableText({}, Language::German),
            "Station  Status  Messgeräte  Rate  Letzter Messwert\n");
}

}  // namespace
}  // namespace vq::mqtt
