// velquor-tool log --mqtt against a real mosquitto started here, with velquor-sim meters: what a
// subscriber receives is compared with the recording (velquor-tool csv) sample by sample; a
// broker stopped mid-run; brokers that cannot be used; three stations seen by velquor-tool watch.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mqtt/MqttClient.h"
#include "mqtt/MqttPayload.h"
#include "tests/mqtt/MqttBroker.h"
#include "tests/tools/ToolProcess.h"
#include "tests/tools/ToolRun.h"

namespace vq {
namespace {

using mqtt::jsonField;
using testing::Meters;
using testing::MqttBroker;
using testing::onTopic;
using testing::Received;
using testing::Subscriber;
using testing::tempFile;
using testing::ToolProcess;
using Clock = std::chrono::steady_clock;

struct CsvRow {
  std::string time;  // local, without offset
  int series = 0;
  std::map<std::string, double> values;  // column name -> value, empty cells left out
};

// The recording as velquor-tool csv shows it.
std::vector<CsvRow> recordedRows(const std::string& file) {
  ToolProcess csv({"csv", file});
  EXPECT_EQ(csv.finish(), 0) << csv.output();
  std::istringstream in(csv.output());
  std::string line;
  std::getline(in, line);
  std::vector<std::string> columns;
  for (std::istringstream h(line); std::getline(h, line, ',');) columns.push_back(line);
  std::vector<CsvRow> rows;
  while (std::getline(in, line)) {
    CsvRow row;
    std::istringstream cells(line);
    std::string cell;
    for (std::size_t c = 0; std::getline(cells, cell, ',') && c < columns.size(); ++c) {
      if (c == 0) row.time = cell;
      if (c == 1) row.series = std::atoi(cell.c_str());
      if (c >= 2 && !cell.empty()) row.values[columns[c].substr(0, 2)] = std::atof(cell.c_str());
    }
    rows.push_back(row);
  }
  return rows;
}

// The JSON messages of a topic, one per sample: a QoS 1 message sent again after a reconnection
// arrives twice, with the time stamp of its sample.
std::vector<Received> samplesOn(const std::vector<Received>& all, const std::string& topic) {
  std::vector<Received> out;
  std::set<std::string> times;
  for (const Received& r : onTopic(all, topic))
    if (times.insert(jsonField(r.payload, "time").value_or("")).second) out.push_back(r);
  return out;
}

bool endsOffline(const std::vector<Received>& all, const std::string& statusTopic) {
  const std::vector<Received> s = onTopic(all, statusTopic);
  return !s.empty() && s.back().payload == "offline";
}

// Every recorded sample's value of `column` arrives on `topic`, in the recording's order, with
// its time stamp and series, and nothing else does.
void expectSameSamples(const std::vector<CsvRow>& rows, const std::vector<Received>& all,
                       const std::string& topic, const std::string& column) {
  const std::vector<Received> got = samplesOn(all, topic);
  std::vector<const CsvRow*> expected;
  for (const CsvRow& row : rows)
    if (row.values.count(column)) expected.push_back(&row);
  ASSERT_EQ(got.size(), expected.size()) << topic;
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+00:00)");
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::string time = jsonField(got[i].payload, "time").value_or("");
    EXPECT_TRUE(std::regex_match(time, iso)) << time;
    EXPECT_EQ(time.substr(0, 23), expected[i]->time) << topic << " sample " << i;
    const double value = std::atof(jsonField(got[i].payload, "value").value_or("nan").c_str());
    const double recorded = expected[i]->values.at(column);
    EXPECT_NEAR(value, recorded, 1e-6 * std::fabs(recorded) + 1e-9) << topic << " sample " << i;
    EXPECT_EQ(jsonField(got[i].payload, "series"), std::to_string(expected[i]->series));
  }
}

struct TransportCase {
  const char* name;
  bool tls;
  bool passwordFromFile;  // else VELQUOR_MQTT_PASSWORD
};

void PrintTo(const TransportCase& c, std::ostream* os) { *os << c.name; }

class MqttLogTransport : public ::testing::TestWithParam<TransportCase> {};

// Ramps, so that every sample's value differs from the one before.
TEST_P(MqttLogTransport, EverySampleArrivesInOrderOnTheDocumentedTopics) {
  const TransportCase& c = GetParam();
  const std::string password = "s3cret-velquor";
  MqttBroker broker({"bench", password, c.tls});
  ASSERT_TRUE(broker.ok()) << broker.log();
  Subscriber sub(broker.port(), "lab/velquor/#", "", "bench", password);
  ASSERT_TRUE(sub.waitSubscribed());

  Meters meters;
  meters.add(1, "metrix35:wave=ramp,value=1.0,amplitude=0.5,period=8");
  meters.add(2, "vc506:wave=ramp,value=-0.2,amplitude=0.05,period=6");
  const std::string file = tempFile(std::string("mqtt-") + c.name + ".CMM");
  const std::string url =
      c.tls ? "mqtts://bench@127.0.0.1:" + std::to_string(broker.tlsPort()) : broker.url("bench");
  std::vector<std::string> args = {
      "log", "--rate", "250", "--record",      file,          "--samples",      "8",      "--lang",
      "en",  "--mqtt", url,   "--mqtt-prefix", "lab/velquor", "--mqtt-station", "bench-1"};
  std::vector<std::string> env;
  const std::string passwordFile = broker.dir() + "/client-password";
  if (c.passwordFromFile) {
    std::ofstream(passwordFile) << password << "\n";
    args.insert(args.end(), {"--mqtt-password-file", passwordFile});
  } else {
    env.push_back("VELQUOR_MQTT_PASSWORD=" + password);
  }
  if (c.tls) args.insert(args.end(), {"--mqtt-cafile", broker.caFile()});
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args, RLIM_INFINITY, env);
  ASSERT_EQ(log.finish(), 0) << log.output();
  EXPECT_NE(log.output().find("MQTT: publishing to 127.0.0.1:"), std::string::npos) << log.output();
  EXPECT_EQ(log.output().find(password), std::string::npos) << log.output();

  const std::string base = "lab/velquor/bench-1/";
  ASSERT_TRUE(sub.waitUntil([&](const auto& all) { return endsOffline(all, base + "status"); }))
      << log.output();
  const std::vector<Received> all = sub.messages();
  const std::vector<CsvRow> rows = recordedRows(file);
  ASSERT_EQ(rows.size(), 8u);
  expectSameSamples(rows, all, base + "port/1", "p1");
  expectSameSamples(rows, all, base + "port/2", "p2");
  expectSameSamples(rows, all, base + "graph/1", "g1");
  expectSameSamples(rows, all, base + "graph/2", "g2");

  // The plain numbers are the JSON values; the texts are the displays'.
  const std::vector<Received> plain = onTopic(all, base + "port/1/value");
  const std::vector<Received> json = onTopic(all, base + "port/1");
  ASSERT_EQ(plain.size(), json.size());
  for (std::size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(plain[i].payload, jsonField(json[i].payload, "value"));
  EXPECT_EQ(jsonField(json[0].payload, "unit"), "V");
  EXPECT_TRUE(std::regex_match(jsonField(json[0].payload, "text").value_or(""),
                               std::regex(R"(-?\d+\.\d+ V)")))
      << json[0].payload;

  std::vector<std::string> statuses;
  for (const Received& r : onTopic(all, base + "status")) statuses.push_back(r.payload);
  EXPECT_EQ(statuses, (std::vector<std::string>{"online", "offline"}));
  const std::vector<Received> meta = onTopic(all, base + "meta");
  ASSERT_FALSE(meta.empty());
  EXPECT_NE(meta.back().payload.find("\"meter\":\"vc506\""), std::string::npos);
  EXPECT_NE(meta.back().payload.find("\"running\":false"), std::string::npos);
  std::remove(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Broker, MqttLogTransport,
                         ::testing::Values(TransportCase{"PasswordFile", false, true},
                                           TransportCase{"TlsPasswordFromEnvironment", true,
                                                         false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The broker goes away for three seconds in the middle of a run (about a dozen samples wait in
// the queue) and comes back: the recording is whole and the subscriber gets every sample, in
// order. The client's attempts come 1, 2 and 4 s apart: one that just misses the broker's restart
// at 4 s is followed by one at 8 s, so the run lasts 11 s.
TEST(MqttLogOutage, ABrokerStoppedMidRunLosesNothingAtQos1) {
  MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  // A session of its own that the broker keeps across the restart, with what it queues for it.
  Subscriber sub(broker.port(), "velquor/outage/#", "outage-sub");
  ASSERT_TRUE(sub.waitSubscribed());

  Meters meters;
  meters.add(1, "metrix35:wave=ramp,value=1.0,amplitude=0.5,period=40");
  const std::string file = tempFile("mqtt-outage.CMM");
  std::vector<std::string> args = {
      "log", "--rate", "250",        "--record",       file,    "--samples", "44", "--lang",
      "en",  "--mqtt", broker.url(), "--mqtt-station", "outage"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  ASSERT_TRUE(log.waitFor("MQTT: publishing to")) << log.output();
  ASSERT_TRUE(log.waitFor("1 s, ")) << log.output();
  broker.stop();
  ASSERT_TRUE(log.waitFor("MQTT: connection to 127.0.0.1:")) << log.output();
  EXPECT_NE(log.output().find("messages are kept (at most 100000), retrying"), std::string::npos);
  ASSERT_TRUE(log.waitFor("4 s, ")) << log.output();
  ASSERT_TRUE(broker.start()) << broker.log();
  ASSERT_TRUE(log.waitFor("MQTT: connected again to 127.0.0.1:", 20)) << log.output();
  ASSERT_EQ(log.finish(), 0) << log.output();
  EXPECT_EQ(log.output().find("not delivered"), std::string::npos) << log.output();
  EXPECT_EQ(log.output().find("dropped"), std::string::npos) << log.output();

  ASSERT_TRUE(
      sub.waitUntil([](const auto& all) { return endsOffline(all, "velquor/outage/status"); }));
  const std::vector<CsvRow> rows = recordedRows(file);
  ASSERT_EQ(rows.size(), 44u);
  expectSameSamples(rows, sub.messages(), "velquor/outage/port/1", "p1");
  std::remove(file.c_str());
}

struct TroubleCase {
  const char* name;
  const char* url;   // "@": the test broker's URL with this user
  const char* user;  // broker user; empty: anonymous broker
  const char* says;
  bool optional = false;  // --mqtt-optional: the trouble leaves the exit status 0
};

void PrintTo(const TroubleCase& c, std::ostream* os) { *os << c.name; }

class MqttLogTrouble : public ::testing::TestWithParam<TroubleCase> {};

// A broker that cannot be used is said once; the run and its recording go on as without MQTT,
// what could not be sent is counted at the end, and the run fails unless publishing was optional.
TEST_P(MqttLogTrouble, IsSaidOnceAndTheRecordingGoesOn) {
  const TroubleCase& c = GetParam();
  MqttBroker broker({c.user, "right", false});
  ASSERT_TRUE(broker.ok()) << broker.log();
  std::string url = c.url;
  if (url == "@") url = broker.url(c.user);
  if (url == "free") url = "mqtt://127.0.0.1:" + std::to_string(testing::freePort());
  Meters meters;
  meters.add(1, "metrix35:value=1.5");
  const std::string file = tempFile(std::string("mqtt-") + c.name + ".CMM");
  std::vector<std::string> args = {"log", "--rate", "250", "--record", file, "--samples",
                                   "6",   "--lang", "en",  "--mqtt",   url};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  if (c.optional) args.push_back("--mqtt-optional");
  ToolProcess log(args, RLIM_INFINITY, {"VELQUOR_MQTT_PASSWORD=wrong"});
  const auto begin = Clock::now();
  ASSERT_EQ(log.finish(), c.optional ? 0 : 1) << log.output();
  // Six samples take 1.5 s; a run that waited for the broker would take the back-off too.
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(6)) << log.output();
  const std::string& out = log.output();
  const std::size_t said = out.find(c.says);
  ASSERT_NE(said, std::string::npos) << out;
  EXPECT_EQ(out.find(c.says, said + 1), std::string::npos) << out;
  EXPECT_NE(out.find("messages not delivered at the end"), std::string::npos) << out;
  EXPECT_EQ(out.find("was never reached (exit status 1") == std::string::npos, c.optional) << out;
  EXPECT_EQ(recordedRows(file).size(), 6u);
  std::remove(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Brokers, MqttLogTrouble,
    ::testing::Values(TroubleCase{"WrongPassword", "@", "bench",
                                  "refused the user name or password; the measurement goes on"},
                      TroubleCase{"NothingListening", "free", "",
                                  "not reachable (Connection refused)"},
                      TroubleCase{"UnknownHost", "mqtt://velquor-test.invalid", "",
                                  "MQTT: broker velquor-test.invalid:1883 not reachable ("},
                      TroubleCase{"NothingListeningOptional", "free", "",
                                  "not reachable (Connection refused)", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Stop while the broker is away: the run ends at once, not after the reconnection back-off.
TEST(MqttLogOutage, ASignalDuringAnOutageEndsTheRunAtOnce) {
  MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  Meters meters;
  meters.add(1, "metrix35:value=1.5");
  const std::string file = tempFile("mqtt-stop-outage.CMM");
  std::vector<std::string> args = {"log",    "--rate", "250",    "--record",  file,
                                   "--lang", "de",     "--mqtt", broker.url()};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  ASSERT_TRUE(log.waitFor("MQTT: sendet an")) << log.output();
  broker.stop();
  ASSERT_TRUE(log.waitFor("MQTT: Verbindung zu 127.0.0.1:")) << log.output();
  ASSERT_TRUE(log.waitFor("2 s, ")) << log.output();
  const auto begin = Clock::now();
  log.signal(SIGTERM);
  ASSERT_EQ(log.finish(), 1) << log.output();  // messages were left undelivered
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(3)) << log.output();
  EXPECT_NE(log.output().find("Nachrichten am Ende nicht zugestellt"), std::string::npos)
      << log.output();
  std::remove(file.c_str());
}

TEST(MqttWatch, SeesThreeStationsOnOneBroker) {
  MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  // A retained status from before shows when watch listens.
  {
    mqtt::MqttClientConfig config;
    std::string error;
    config.url = *mqtt::parseMqttUrl(broker.url(), error);
    config.statusTopic = "velquor/ready/status";
    mqtt::MqttClient ready(config);
    ASSERT_TRUE(ready.start(error)) << error;
    for (const auto end = Clock::now() + std::chrono::seconds(5);
         !ready.connected() && Clock::now() < end;)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ready.stop(std::chrono::seconds(2));
  }
  ToolProcess watch({"watch", broker.url()});
  ASSERT_TRUE(watch.waitFor("ready offline")) << watch.output();
  std::vector<std::unique_ptr<Meters>> meters;
  std::vector<std::unique_ptr<ToolProcess>> logs;
  for (int s = 1; s <= 3; ++s) {
    meters.push_back(std::make_unique<Meters>());
    meters.back()->add(1, "metrix35:value=" + std::to_string(s) + ".5");
    std::vector<std::string> args = {"log",
                                     "--rate",
                                     "250",
                                     "--samples",
                                     "4",
                                     "--lang",
                                     "en",
                                     "--mqtt",
                                     broker.url(),
                                     "--mqtt-station",
                                     "s" + std::to_string(s)};
    args.insert(args.end(), meters.back()->args.begin(), meters.back()->args.end());
    logs.push_back(std::make_unique<ToolProcess>(args));
  }
  for (auto& log : logs) EXPECT_EQ(log->finish(), 0) << log->output();
  for (int s = 1; s <= 3; ++s) {
    const std::string station = "s" + std::to_string(s);
    EXPECT_TRUE(watch.waitFor(station + " offline")) << watch.output();
    for (const std::string& line :
         {station + " online\n", station + " port 1: " + std::to_string(s) + ".50 V\n",
          station + " graph 1: " + std::to_string(s) + ".50 V\n"})
      EXPECT_NE(watch.output().find(line), std::string::npos) << line << watch.output();
  }
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.finish(), 0) << watch.output();
}

// Past the bound the oldest messages go: said when it begins and counted at the end, the run
// itself unharmed.
TEST(MqttLogQueue, DroppedMessagesAreCountedAndReported) {
  Meters meters;
  meters.add(1, "metrix35:value=1.5");
  std::vector<std::string> args = {
      "log",          "--rate", "250",
      "--samples",    "6",      "--lang",
      "en",           "--mqtt", "mqtt://127.0.0.1:" + std::to_string(testing::freePort()),
      "--mqtt-queue", "5"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  ASSERT_EQ(log.finish(), 1) << log.output();
  // Six samples of one port and one graph: 24 messages, of which the newest 5 are kept.
  EXPECT_NE(log.output().find("MQTT: queue full (5 messages), 19 oldest messages dropped"),
            std::string::npos)
      << log.output();
  EXPECT_NE(log.output().find("MQTT: 5 messages not delivered at the end"), std::string::npos)
      << log.output();
}

// Two loggers under a prefix with levels: one measuring, one that has ended (offline; its last
// sample is not known, samples are not retained).
TEST(MqttStations, ListsOnlineAndOfflineStationsWithTheirMetersAndLastSample) {
  MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  Meters meters;
  meters.add(1, "metrix45:value=1.5");
  meters.add(2, "vc506:value=2.5");
  std::vector<std::string> args = {"log",         "--rate",         "250",        "--seconds",
                                   "4",           "--mqtt",         broker.url(), "--mqtt-prefix",
                                   "lab/velquor", "--mqtt-station", "bench-7"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  Meters earlier;
  earlier.add(1, "metrix35:value=3.5");
  std::vector<std::string> ended = {"log",         "--samples",      "2",
                                    "--mqtt",      broker.url(),     "--mqtt-prefix",
                                    "lab/velquor", "--mqtt-station", "bench-2"};
  ended.insert(ended.end(), earlier.args.begin(), earlier.args.end());
  ToolProcess first(ended);
  ASSERT_EQ(first.finish(), 0) << first.output();
  ToolProcess running(args);
  ASSERT_TRUE(running.waitFor("MQTT: publishing")) << running.output();

  ToolProcess list({"stations", broker.url() + "/lab/velquor", "--wait", "1"});
  EXPECT_EQ(list.finish(), 0) << list.output();
  const std::regex table(
      "Station +Status +Meters +Rate +Last sample\n"
      "bench-2 +offline +1: Metrix 3 1/2 +[0-9]+ ms +-\n"
      "bench-7 +online +1: Metrix 4 1/2, 2: VC 506 +250 ms +[0-9-]{10}T[0-9:.]{12}\\+00:00\n");
  EXPECT_TRUE(std::regex_match(list.output(), table)) << list.output();
  EXPECT_EQ(running.finish(), 0) << running.output();

  ToolProcess none({"stations", broker.url() + "/elsewhere", "--wait", "0", "--lang", "de"});
  EXPECT_EQ(none.finish(), 0);
  EXPECT_EQ(none.output(), "Station  Status  Messgeräte  Rate  Letzter Messwert\n");
}

// mqtts:// with the broker's certificate authority, as log takes it; the retained status and
// meta are listed without waiting for samples.
TEST(MqttStations, ABrokerOverTlsIsListedWithTheGivenCertificateAuthority) {
  MqttBroker broker({"", "", true});
  ASSERT_TRUE(broker.ok()) << broker.log();
  Meters meters;
  meters.add(1, "metrix35:value=3.5");
  std::vector<std::string> args = {"log",    "--samples",      "2",
                                   "--mqtt", broker.url(),     "--mqtt-prefix",
                                   "lab",    "--mqtt-station", "b1"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess logged(args);
  ASSERT_EQ(logged.finish(), 0) << logged.output();
  ToolProcess list({"stations", "mqtts://127.0.0.1:" + std::to_string(broker.tlsPort()) + "/lab",
                    "--mqtt-cafile", broker.caFile(), "--wait", "0"});
  EXPECT_EQ(list.finish(), 0) << list.output();
  EXPECT_TRUE(
      std::regex_match(list.output(), std::regex("Station +Status +Meters +Rate +Last sample\n"
                                                 "b1 +offline +1: Metrix 3 1/2 +[0-9]+ ms +-\n")))
      << list.output();
}

TEST(MqttStations, ABrokerThatIsNotThereOrRefusesEndsItWithStatusOne) {
  MqttBroker broker({"viewer", "right", false});
  ASSERT_TRUE(broker.ok()) << broker.log();
  ToolProcess refused({"stations", broker.url("viewer")}, RLIM_INFINITY,
                      {"VELQUOR_MQTT_PASSWORD=wrong"});
  EXPECT_EQ(refused.finish(), 1) << refused.output();
  EXPECT_NE(refused.output().find("refused"), std::string::npos) << refused.output();
  EXPECT_EQ(refused.output().find("Station"), std::string::npos) << refused.output();
  const int port = testing::freePort();
  ToolProcess away({"stations", "mqtt://127.0.0.1:" + std::to_string(port)});
  EXPECT_EQ(away.finish(), 1) << away.output();
  EXPECT_NE(away.output().find("not reachable"), std::string::npos) << away.output();
}

TEST(MqttWatch, AWrongPasswordEndsItWithStatusOne) {
  MqttBroker broker({"viewer", "right", false});
  ASSERT_TRUE(broker.ok()) << broker.log();
  ToolProcess watch({"watch", broker.url("viewer"), "--lang", "de"}, RLIM_INFINITY,
                    {"VELQUOR_MQTT_PASSWORD=wrong"});
  EXPECT_EQ(watch.finish(), 1) << watch.output();
  EXPECT_NE(watch.output().find("lehnt Benutzer oder Passwort ab"), std::string::npos)
      << watch.output();
}

// JSON lines of the messages, for the payload check.
std::string writeMessages(const std::vector<Received>& all, const std::string& path) {
  std::ofstream out(path);
  for (const Received& r : all) {
    std::string line = "{\"topic\":";
    mqtt::appendJsonString(line, r.topic);
    line += ",\"payload\":";
    mqtt::appendJsonString(line, r.payload);
    line += r.retained ? ",\"retained\":true}" : ",\"retained\":false}";
    out << line << "\n";
  }
  return path;
}

// Discovery configs for Home Assistant, retained and removed at the end when asked; every
// payload of the run valid against the documented schema, and the documented Telegraf json_v2
// rules turning each sample into a metric.
TEST(MqttLogDiscovery, ConfigsAndSamplesAreWhatTheDocsPromise) {
  if (std::system("python3 -c 'import jsonschema, tomllib' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3 with jsonschema is not installed (scripts/install-deps.sh --tests)";
  MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  Subscriber sub(broker.port(), "#");
  ASSERT_TRUE(sub.waitSubscribed());
  Meters meters;
  meters.add(1, "metrix35:value=1.5");
  meters.add(2, "vc506:function=AC,value=0.25");
  std::vector<std::string> args = {"log",
                                   "--rate",
                                   "250",
                                   "--samples",
                                   "4",
                                   "--mqtt",
                                   broker.url(),
                                   "--mqtt-station",
                                   "b.1",
                                   "--mqtt-discovery=ha",
                                   "--mqtt-discovery-remove"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  ASSERT_EQ(log.finish(), 0) << log.output();
  ASSERT_TRUE(
      sub.waitUntil([](const auto& all) { return endsOffline(all, "velquor/b.1/status"); }));
  const std::vector<Received> all = sub.messages();
  // The config (again when the port's unit became known), then its removal. At QoS 1 a message
  // may come twice (sent again when its acknowledgement was late): a repeat counts once.
  std::vector<Received> config;
  for (const Received& r : onTopic(all, "ha/sensor/b_1_port2/config"))
    if (config.empty() || config.back().payload != r.payload) config.push_back(r);
  std::string configs;
  for (const Received& c : config) configs += "[" + c.payload + "]\n";
  ASSERT_GE(config.size(), 2u) << configs;
  const std::string& last = config[config.size() - 2].payload;
  EXPECT_EQ(jsonField(last, "state_topic"), "velquor/b.1/port/2") << configs;
  EXPECT_EQ(jsonField(last, "unit_of_measurement"), "V");
  EXPECT_EQ(jsonField(last, "device_class"), "voltage");
  EXPECT_EQ(config.back().payload, "");
  const std::vector<Received> ac = onTopic(all, "velquor/b.1/port/2");
  ASSERT_FALSE(ac.empty());
  EXPECT_EQ(jsonField(ac[0].payload, "ac"), "true") << ac[0].payload;
  EXPECT_EQ(jsonField(ac[0].payload, "unit"), "V") << ac[0].payload;

  const std::string file = writeMessages(all, tempFile("discovery-messages.jsonl"));
  const std::string command = "python3 " VQ_TEST_DATA_DIR
                              "/../tools/scripts/check_payloads.py " VQ_TEST_DATA_DIR
                              "/../../docs " +
                              file + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string metrics;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) metrics.append(buf, n);
  EXPECT_EQ(pclose(pipe), 0) << metrics;
  EXPECT_NE(metrics.find("velquor,ac=true,kind=port,number=2,station=b.1,unit=V value=0.25 "),
            std::string::npos)
      << metrics;
  std::remove(file.c_str());
}

// The watched values are data for a pipe: the broker's refusal goes to stderr alone.
TEST(MqttWatch, ItsDiagnosticsGoToStandardError) {
  MqttBroker broker({"viewer", "right", false});
  ASSERT_TRUE(broker.ok()) << broker.log();
  const std::vector<std::string> args = {"watch", broker.url("viewer")};
  const testing::ToolRun out = testing::runTool(args, "2>/dev/null", "VELQUOR_MQTT_PASSWORD=wrong");
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.out, "");
  const testing::ToolRun err =
      testing::runTool(args, "2>&1 >/dev/null", "VELQUOR_MQTT_PASSWORD=wrong");
  EXPECT_NE(err.out.find("MQTT: broker 127.0.0.1:"), std::string::npos) << err.out;
}

TEST(MqttToolArguments, BadMqttOptionsAreRefusedAndNoPasswordIsShown) {
  const std::vector<std::vector<std::string>> bad = {
      {"log", "--mqtt", "http://broker"},
      {"log", "--mqtt", "mqtt://bench:hunter2@broker"},
      {"log", "--mqtt", "mqtt://broker", "--mqtt-qos", "2"},
      {"log", "--mqtt", "mqtt://broker", "--mqtt-prefix", "lab/#"},
      {"log", "--mqtt", "mqtt://broker", "--mqtt-station", "a/b"},
      {"log", "--mqtt", "mqtt://broker", "--mqtt-queue", "0"},
      {"log", "--mqtt-station", "b1"},
      {"log", "--mqtt", "mqtt://bench@broker"},
      {"log", "--mqtt", "mqtt://broker", "--mqtt-password-file", "/dev/null"},
      {"log", "--mqtt", "mqtt://bench@broker", "--mqtt-password-file", "/nonexistent/pw"},
      {"log", "--mqtt", "mqtts://broker", "--mqtt-cafile", "/nonexistent/ca.crt"},
      {"watch"},
      {"watch", "mqtt://broker", "--count", "0"},
      {"watch", "mqtt://bench@broker"},
      {"stations"},
      {"stations", "mqtt://broker/lab/+"},
      {"stations", "mqtt://broker", "--wait", "-1"},
      {"stations", "mqtt://bench:hunter2@broker/lab"},
      {"stations", "mqtt://broker/lab", "--mqtt-cafile", "ca.crt"},
  };
  for (const auto& args : bad) {
    ToolProcess tool(args);
    EXPECT_EQ(tool.finish(), 2) << args.back() << ": " << tool.output();
    EXPECT_NE(tool.output().find("usage: velquor-tool " + args[0]), std::string::npos)
        << tool.output();
    EXPECT_EQ(tool.output().find("hunter2"), std::string::npos) << tool.output();
  }
}

}  // namespace
}  // namespace vq
