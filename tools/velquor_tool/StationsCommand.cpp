// velquor-tool stations URL[/PREFIX]: the stations on a broker as a table, from their retained
// status and meta and the samples that arrive within --wait seconds (name, online, meters,
// rate, last sample). Exit status: 0, 1 when the broker was not reached or refused the user,
// 2 for bad arguments.

#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "mqtt/MqttPayload.h"
#include "mqtt/MqttSubscriber.h"
#include "mqtt/MqttTexts.h"
#include "mqtt/MqttTopics.h"
#include "mqtt/MqttUrl.h"
#include "mqtt/Stations.h"
#include "tools/velquor_tool/Args.h"
#include "tools/velquor_tool/Command.h"
#include "tools/velquor_tool/MqttLog.h"

namespace vq::tool {
namespace {

constexpr const char* kUsage =
    "stations URL[/PREFIX] [--wait S] [--mqtt-cafile F] [--mqtt-password-file F] [--lang de|en]";

constexpr OptionSpec kOptions[] = {
    {"wait", Value::Required, "Listens S seconds for the stations' samples (default: 2).", "S"},
    {"mqtt-cafile", Value::Required, "The certificate authority for mqtts://.", "F"},
    {"mqtt-password-file", Value::Required, "The password on F's first line ('-': stdin).", "F"},
    {"lang", Value::Required, "The language of the texts.", "de|en"},
};

// What the subscriber's thread hands over.
constexpr auto kRetainedQuiet = std::chrono::milliseconds(200);

// Shared between runStations and the subscriber's two handlers. The mutex guards the directory,
// trouble, connected and lastMessage; changed is signalled for connection events, not for
// messages.
struct Listen {
  std::mutex mutex;
  std::condition_variable changed;
  mqtt::StationDirectory directory;
  std::optional<mqtt::MqttEvent> trouble;  // unreachable, refused or lost
  bool connected = false;
  std::chrono::steady_clock::time_point lastMessage;
  explicit Listen(const std::string& prefix) : directory(prefix) {}
};

// Runs in three stages: the arguments are checked before anything connects, then it waits for the
// subscription, then it collects messages until the burst and the --wait time are over. The table
// is printed once, at the end.
int runStations(const CommandArgs& args) {
  if (args.operands.size() > 1) return badArgument(kUsage, strayArgument(args.operands[1]));
  if (args.operands.empty()) return badArgument(kUsage, "URL is needed");
  std::optional<std::string> passwordFile;
  std::string caFile;
  Language lang = Language::English;
  long long waitSeconds = 2;
  for (const GivenOption& o : args.options) {
    const std::string& v = *o.value;
    if (o.name == "wait") {
      const std::optional<long long> s = parseInteger(v, 0, 3600);
      if (!s) return badArgument(kUsage, badValue(o, "a number of seconds from 0 to 3600"));
      waitSeconds = *s;
    } else if (o.name == "mqtt-cafile") {
      caFile = v;
    } else if (o.name == "mqtt-password-file") {
      passwordFile = v;
    } else if (o.name == "lang") {
      const std::optional<Language> l = languageOf(v);
      if (!l) return badArgument(kUsage, badValue(o, "de or en"));
      lang = *l;
    }
  }
  std::string brokerText, prefix;
  mqtt::splitBrokerPath(args.operands[0], brokerText, prefix);
  // A URL without a path leaves the prefix empty, so the default is put in before the topic check
  // below.
  if (prefix.empty()) prefix = mqtt::kDefaultPrefix;
  if (const std::string why = mqtt::topicPartError(prefix, false); !why.empty())
    return badArgument(kUsage, "the prefix \"" + prefix + "\" " + why);
  std::string error;
  const std::optional<mqtt::MqttUrl> url = mqtt::parseMqttUrl(brokerText, error);
  std::string password;
  // The empty branch is the failure case: the reason is expected in error, which the check below
  // turns into a bad argument. The chain also keeps the CA file test from overwriting that reason.
  if (url && !mqttPassword(*url, passwordFile, password, error)) {
  } else if (url && !caFile.empty() && !url->tls) {
    error = "--mqtt-cafile goes with an mqtts:// URL";
  }
  if (!url || !error.empty()) return badArgument(kUsage, error);

  ::signal(SIGPIPE, SIG_IGN);
  mqtt::MqttSubscriberConfig config;
  config.url = *url;
  config.password = password;
  config.caFile = caFile;
  // With the prefix \"lab\" the filters are lab/+/status, lab/+/meta, lab/+/port/+ and
  // lab/+/graph/+; the first + stands for the station.
  for (const char* what : {"status", "meta", "port/+", "graph/+"})
    config.filters.push_back(prefix + "/+/" + what);
  // Declared before the subscriber, so it is destroyed after it: the handlers hold references to
  // it.
  Listen listen(prefix);
  mqtt::MqttSubscriber sub(config);
  sub.setMessageHandler([&](std::string_view topic, std::string_view payload) {
    std::lock_guard<std::mutex> lock(listen.mutex);
    listen.directory.onMessage(topic, payload);
    listen.lastMessage = std::chrono::steady_clock::now();
  });
  // The first event that is not a connection is kept as the trouble. Later ones do not replace it,
  // and a reconnection does not clear it.
  sub.setEventHandler([&](const mqtt::MqttEvent& e) {
    std::lock_guard<std::mutex> lock(listen.mutex);
    if (e.kind == mqtt::MqttEvent::Connected || e.kind == mqtt::MqttEvent::Reconnected)
      listen.connected = true;
    else if (!listen.trouble)
      listen.trouble = e;
    listen.changed.notify_all();
  });
  if (!sub.start(error)) {
    std::fprintf(stderr, "velquor-tool stations: %s\n", error.c_str());
    return 1;
  }
  // The connection gets ten seconds; the retained messages come at once after it.
  const auto connectEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The subscribed state is polled, as no handler here signals it; the wait is therefore cut into
  // steps of 20 ms. An event wakes it earlier, and wait_for releases the mutex meanwhile so that
  // the handlers can record one.
  while (!sub.subscribed() && std::chrono::steady_clock::now() < connectEnd) {
    std::unique_lock<std::mutex> lock(listen.mutex);
    if (listen.trouble) break;
    listen.changed.wait_for(lock, std::chrono::milliseconds(20));
  }
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(listen.mutex);
    // Recorded trouble counts as failure even if the subscription has succeeded by now. Without
    // trouble, a missing subscription means that the ten seconds ran out.
    if (listen.trouble || !sub.subscribed()) {
      const std::string endpoint = url->endpoint();
      if (listen.trouble && listen.trouble->kind == mqtt::MqttEvent::Refused)
        std::fprintf(stderr, "%s\n",
                     mqtt::watchRefusedText(lang, endpoint, listen.trouble->code).c_str());
      else
        std::fprintf(stderr, "velquor-tool stations: broker %s not reachable (%s)\n",
                     endpoint.c_str(),
                     listen.trouble ? listen.trouble->detail.c_str() : "no answer in 10 s");
      failed = true;
    }
  }
  if (!failed) {
    // The retained messages follow the subscription's acknowledgement in a burst: the list is
    // complete once it has ended (a quiet moment), also with --wait 0.
    const auto burstEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::unique_lock<std::mutex> lock(listen.mutex);
    // Starts the quiet period now. If no message had come yet, lastMessage would still be the
    // clock's epoch and the loop could end before the burst began.
    listen.lastMessage = std::chrono::steady_clock::now();
    // Each message moves the end of the quiet period: one that arrives after 130 ms keeps the loop
    // going until about 330 ms. Stations that send more often than every 200 ms would never leave
    // a gap, so burstEnd stops the loop after five seconds.
    while (std::chrono::steady_clock::now() - listen.lastMessage < kRetainedQuiet &&
           std::chrono::steady_clock::now() < burstEnd) {
      // The mutex is free during the sleep; otherwise the message handler could not store anything
      // or move lastMessage.
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      lock.lock();
    }
    // Released before the long wait, as the samples that --wait is meant to collect need the mutex
    // in the handler.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::seconds(waitSeconds));
  }
  // Comes before the directory is read, because stations() is called below without the mutex and
  // relies on the handlers having ended.
  sub.stop();
  if (failed) return 1;
  const std::string table = mqtt::stationTableText(listen.directory.stations(), lang);
  std::fputs(table.c_str(), stdout);
  // The flush brings out a write error that buffering had hidden, so a lost table gives exit
  // status 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

const CommandRegistrar kRegistrar({"stations", kUsage, runStations,
                                   "Lists the stations on an MQTT broker with their status.",
                                   kOptions});

}  // namespace
}  // namespace vq::tool
