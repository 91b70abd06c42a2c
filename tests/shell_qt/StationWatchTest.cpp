// Watching a station through a real mosquitto: its meta and samples, published by the real
// publisher, arrive in the program's tables and ring in order and once, the views are told,
// a broker that goes away and comes back marks the gap with a series marker, and an open
// recording holds what the chart shows.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "DialogTestSupport.h"
#include "ShellQtSupport.h"
#include "acquisition/UpdateRate.h"
#include "mqtt/MqttClient.h"
#include "mqtt/MqttPayload.h"
#include "mqtt/MqttPublisher.h"
#include "shell/qt/StationListDialog.h"
#include "shell/qt/StationWatch.h"
#include "tests/mqtt/MqttBroker.h"

namespace vq {
namespace {

using Clock = std::chrono::steady_clock;
using testing::qtApp;
using testing::TestContext;

// Pumps the user-interface thread's events until `done` or 15 s.
template <typename F>
bool pumpUntil(F done) {
  for (const auto end = Clock::now() + std::chrono::seconds(15); Clock::now() < end;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// The samples (not markers) in the ring, oldest first, as port 1's value.
std::vector<float> ringSamples(const Tables& t) {
  std::vector<float> out;
  for (int32_t k = 0; k < t.ring.count(); ++k)
    if (t.ring.entry(k).kind == entry::Sample) out.push_back(t.ring.entry(k).portValue[0]);
  return out;
}

// A recording's lines split into their fields.
std::vector<std::vector<std::string>> recordedLines(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    out.emplace_back();
    for (std::string f; fields >> f;) out.back().push_back(f);
  }
  return out;
}

int ringMarkers(const Tables& t) {
  int n = 0;
  for (int32_t k = 0; k < t.ring.count(); ++k) n += t.ring.entry(k).kind == entry::Marker;
  return n;
}

TEST(StationWatch, TheStationsSamplesFillTheRingInOrderAndAnOutageIsMarked) {
  qtApp();
  testing::MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  TestContext ctx;
  std::string error;
  const std::optional<WatchTarget> target =
      parseWatchUrl(broker.url() + "/lab/velquor/bench-7", error);
  ASSERT_TRUE(target) << error;
  std::vector<std::string> said;
  StationWatch watch(ctx.app, *target, "", "", [&](const std::string& s) { said.push_back(s); });
  ASSERT_TRUE(watch.start(error)) << error;
  ASSERT_TRUE(pumpUntil([&] { return !said.empty(); }));
  EXPECT_EQ(said.front(), "MQTT: watching lab/velquor/bench-7 at " + broker.url().substr(7));

  // The station: a Metrix 4 1/2 with its graph, at 250 ms.
  Tables station;
  station.ports[0].meterType = meter::Metrix45;
  station.ports[0].countRange = 20000;
  station.ports[0].unitCode[0] = 'V';
  station.graphs[0].slotFree = false;
  station.graphs[0].source[0] = 0;
  station.graphs[0].colour = 0;
  std::snprintf(station.graphs[0].unitText, sizeof station.graphs[0].unitText, "V");
  mqtt::MqttClientConfig config;
  config.url = target->url;
  config.statusTopic = "lab/velquor/bench-7/status";
  mqtt::MqttClient client(config);
  mqtt::MqttPublisher publisher(client, "lab/velquor", "bench-7", Language::English);
  ASSERT_TRUE(client.start(error)) << error;
  publisher.onSeriesMarker(station, 250);
  publisher.onMeasurementChanged(station, true, 250);
  const auto publish = [&](int from, int to) {
    for (int n = from; n < to; ++n) {
      SampleRecord r{};
      r.kind = entry::Sample;
      r.time.seconds = 1797601203 + n / 4;
      r.time.millis = static_cast<uint16_t>(n % 4 * 250);
      r.portValue[0] = r.graphValue[0] = static_cast<float>(n) / 4;
      r.portValid[0] = r.graphValid[0] = true;
      publisher.onSample(station, r);
    }
  };
  ASSERT_TRUE(ctx.recorder.open("watched.CMM", error)) << error;
  const int32_t before = ctx.tables.ring.count();
  publish(0, 200);
  ASSERT_TRUE(pumpUntil([&] { return ringSamples(ctx.tables).size() >= 200; }))
      << ringSamples(ctx.tables).size();
  EXPECT_EQ(ctx.tables.ports[0].meterType, meter::Metrix45);
  EXPECT_FALSE(ctx.tables.graphs[0].slotFree);
  EXPECT_EQ(watch.feed().online(), true);
  const std::string rate = rateStatusText(ctx.catalogue, 250);
  EXPECT_EQ(ctx.ui.statusText(1), rate + "  online");

  broker.stop();
  ASSERT_TRUE(pumpUntil([&] {
    return std::any_of(said.begin(), said.end(),
                       [](const std::string& s) { return s.find("lost") != std::string::npos; });
  }));
  ASSERT_TRUE(broker.start()) << broker.log();
  ASSERT_TRUE(pumpUntil([&] {
    return std::any_of(said.begin(), said.end(), [](const std::string& s) {
      return s.find("connected again") != std::string::npos;
    });
  }));
  // The station comes back too; what it sends from then on follows the gap.
  for (const auto end = Clock::now() + std::chrono::seconds(10);
       !client.connected() && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  publish(200, 260);
  ASSERT_TRUE(pumpUntil([&] {
    const std::vector<float> s = ringSamples(ctx.tables);
    return !s.empty() && s.back() == 259.0f / 4;
  }));
  client.stop(std::chrono::seconds(2));  // a clean end: the station says it is offline
  ASSERT_TRUE(pumpUntil([&] { return watch.feed().online() == false; }));
  EXPECT_EQ(ctx.ui.statusText(1), rate + "  offline");
  watch.stop();
  ASSERT_TRUE(ctx.recorder.close());

  const std::vector<float> samples = ringSamples(ctx.tables);
  for (std::size_t k = 1; k < samples.size(); ++k)
    ASSERT_LT(samples[k - 1], samples[k]) << "sample " << k << " drawn twice or out of order";
  EXPECT_GE(ringMarkers(ctx.tables), 2);  // the start and the gap
  EXPECT_EQ(ctx.tables.ring.entry(before).kind, entry::Marker);
  EXPECT_EQ(watch.feed().refused(), 0u);

  // The recording: the station's series, port and graph lines, then each sample the chart
  // shows, in order, with a series line at the gap.
  const auto lines = recordedLines(ctx.files.content("watched.CMM"));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].at(0), "U");
  EXPECT_EQ(lines[0].back(), "250");
  EXPECT_EQ(lines[1], (std::vector<std::string>{"C", "1", std::to_string(meter::Metrix45)}));
  EXPECT_EQ(std::vector<std::string>(lines[2].begin(), lines[2].begin() + 5),
            (std::vector<std::string>{"K", "1", "1", "256", "256"}));
  EXPECT_EQ(lines[2].back(), "V");
  std::vector<float> recorded;
  int seriesLines = 0;
  for (std::size_t k = 3; k < lines.size(); ++k) {
    if (lines[k].at(0) == "U") {
      ++seriesLines;
      continue;
    }
    ASSERT_EQ(lines[k].size(), 7u) << k;  // M, date, time, millis, port 1, its value and unit
    EXPECT_EQ(lines[k][0], "M");
    EXPECT_EQ(lines[k][4], "1");
    EXPECT_EQ(lines[k][6], "V");
    recorded.push_back(std::stof(lines[k][5]));
  }
  EXPECT_EQ(seriesLines, 1);  // the gap
  ASSERT_EQ(recorded.size(), samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k)
    ASSERT_NEAR(recorded[k], samples[k], 1e-4f * samples[k]) << "sample " << k;
}

// The station list: two stations from their retained status and meta, one going offline; the
// chosen one's URL is what the watch takes.
TEST(StationListDialog, ListsTwoStationsLiveAndGivesTheChosenOnesUrl) {
  qtApp();
  testing::MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  Tables station;
  station.ports[0].meterType = meter::Vc506;
  std::string error;
  std::vector<std::unique_ptr<mqtt::MqttClient>> clients;
  for (const char* name : {"bench-2", "bench-7"}) {
    mqtt::MqttClientConfig config;
    config.url = *mqtt::parseMqttUrl(broker.url(), error);
    config.statusTopic = std::string("lab/") + name + "/status";
    clients.push_back(std::make_unique<mqtt::MqttClient>(config));
    ASSERT_TRUE(clients.back()->start(error)) << error;
    clients.back()->publishRetained(
        {std::string("lab/") + name + "/meta", mqtt::metaJson(station, name, true, 500), true});
  }
  StationListDialog dialog(broker.url() + "/lab", "", "", Language::English);
  const auto rowsAre = [&](const std::vector<std::string>& statuses) {
    const auto rows = dialog.rows();
    if (rows.size() != statuses.size()) return false;
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (rows[r][1] != statuses[r] || rows[r][2] != "1: VC 506" || rows[r][3] != "500 ms")
        return false;
    return true;
  };
  ASSERT_TRUE(pumpUntil([&] { return rowsAre({"online", "online"}); }));
  clients[0]->stop(std::chrono::seconds(2));
  ASSERT_TRUE(pumpUntil([&] {
    return rowsAre({"offline", "online"}) && dialog.table()->rowCount() == 2 &&
           dialog.table()->item(0, 1)->text() == QStringLiteral("offline");
  }));
  EXPECT_EQ(dialog.table()->item(1, 0)->text(), QStringLiteral("bench-7"));
  dialog.table()->selectRow(1);
  EXPECT_EQ(dialog.chosenUrl(), broker.url() + "/lab/bench-7");
  EXPECT_TRUE(parseWatchUrl(dialog.chosenUrl(), error)) << error;
  clients[1]->stop(std::chrono::seconds(2));
}

// A broker reached by TLS: the list and the watch trust the certificate authority they are
// given.
TEST(StationWatch, ABrokerOverTlsIsListedAndWatchedWithTheGivenCertificateAuthority) {
  qtApp();
  testing::MqttBroker broker({"", "", true});
  ASSERT_TRUE(broker.ok()) << broker.log();
  Tables station;
  station.ports[0].meterType = meter::Metrix35;
  std::string error;
  mqtt::MqttClientConfig config;
  config.url = *mqtt::parseMqttUrl(broker.url(), error);
  config.statusTopic = "lab/b1/status";
  mqtt::MqttClient client(config);
  ASSERT_TRUE(client.start(error)) << error;
  client.publishRetained({"lab/b1/meta", mqtt::metaJson(station, "b1", true, 1000), true});

  const std::string tls = "mqtts://127.0.0.1:" + std::to_string(broker.tlsPort());
  StationListDialog dialog(tls + "/lab", "", broker.caFile(), Language::English);
  ASSERT_TRUE(pumpUntil([&] {
    const auto rows = dialog.rows();
    return rows.size() == 1 && rows[0][1] == "online" && rows[0][2] == "1: Metrix 3 1/2" &&
           dialog.table()->rowCount() == 1;
  }));
  dialog.table()->selectRow(0);
  const std::optional<WatchTarget> target = parseWatchUrl(dialog.chosenUrl(), error);
  ASSERT_TRUE(target) << error;
  EXPECT_TRUE(target->url.tls);
  TestContext ctx;
  StationWatch watch(ctx.app, *target, "", broker.caFile(), [](const std::string&) {});
  ASSERT_TRUE(watch.start(error)) << error;
  ASSERT_TRUE(pumpUntil([&] { return ctx.tables.ports[0].meterType == meter::Metrix35; }));
  watch.stop();
  client.stop(std::chrono::seconds(2));
}

}  // namespace
}  // namespace vq
