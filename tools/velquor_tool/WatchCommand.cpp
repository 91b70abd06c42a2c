// velquor-tool watch URL [--mqtt-prefix P] [--station S]: a person's look at remote benches. It
// subscribes to the stations under the prefix (or the one station) and prints each value as it
// arrives ("S port 1: 1.234 V", "S graph 2: …") and each station's online/offline change
// ("S online"). A lost broker is said once and tried again every second. It ends on
// SIGINT/SIGTERM/SIGHUP, or after --count N value lines. Exit status: 0, 1 when the broker
// refused the connection (user or password), 2 for bad arguments.

#include <mosquitto.h>
#include <poll.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "mqtt/MqttPayload.h"
#include "mqtt/MqttTexts.h"
#include "mqtt/MqttUrl.h"
#include "tools/velquor_tool/Args.h"
#include "tools/velquor_tool/Command.h"
#include "tools/velquor_tool/MqttLog.h"

namespace vq::tool {
namespace {

constexpr const char* kUsage =
    "watch URL [--mqtt-prefix P] [--station S] [--mqtt-cafile F] [--mqtt-password-file F] "
    "[--count N] [--lang de|en]";

std::atomic<bool> quitWatch{false};

extern "C" void onWatchSignal(int) { quitWatch.store(true); }

struct Watch {
  std::string prefix = mqtt::kDefaultPrefix;
  std::string station = "+";
  std::optional<long long> count;
  long long printed = 0;
  bool outputGone = false;
  int refused = 0;
  Language lang = Language::English;
  std::string endpoint;
};

// False when standard output is gone (its reader ended): nothing more to watch for.
bool printLine(Watch& w, const std::string& line) {
  if (w.outputGone) return false;
  if (std::printf("%s\n", line.c_str()) < 0 || std::fflush(stdout) != 0) w.outputGone = true;
  return !w.outputGone;
}

void onConnect(mosquitto* m, void* self, int rc) {
  auto* w = static_cast<Watch*>(self);
  if (rc != 0) {
    std::fprintf(stderr, "%s\n", mqtt::watchRefusedText(w->lang, w->endpoint, rc).c_str());
    w->refused = rc;
    quitWatch.store(true);
    return;
  }
  const std::string base = w->prefix + "/" + w->station + "/";
  for (const char* what : {"status", "port/+", "graph/+"})
    mosquitto_subscribe(m, nullptr, (base + what).c_str(), 1);
}

void onMessage(mosquitto*, void* self, const mosquitto_message* m) {
  auto* w = static_cast<Watch*>(self);
  const std::optional<std::string> line =
      mqtt::watchLine(w->prefix, m->topic,
                      std::string_view(static_cast<const char*>(m->payload),
                                       static_cast<std::size_t>(m->payloadlen)));
  if (!line) return;
  const bool isValue = line->find(": ") != std::string::npos;
  if (!printLine(*w, *line)) quitWatch.store(true);
  if (isValue && w->count && ++w->printed >= *w->count) quitWatch.store(true);
}

// Waits `ms` in small steps so that a signal ends the wait.
void pause(int ms) {
  for (int waited = 0; waited < ms && !quitWatch.load(); waited += 50) ::poll(nullptr, 0, 50);
}

constexpr OptionSpec kOptions[] = {
    {"mqtt-prefix", Value::Required, "The first topic level (default: velquor).", "P"},
    {"station", Value::Required, "Watches this station alone (default: all).", "S"},
    {"mqtt-cafile", Value::Required, "The certificate authority for mqtts://.", "F"},
    {"mqtt-password-file", Value::Required, "The password on F's first line ('-': stdin).", "F"},
    {"count", Value::Required, "Ends after N value lines.", "N"},
    {"lang", Value::Required, "The language of the texts.", "de|en"},
};

int runWatch(const CommandArgs& args) {
  std::optional<std::string> urlText;
  std::optional<std::string> passwordFile;
  std::string caFile;
  Watch w;
  if (args.operands.size() > 1) return badArgument(kUsage, strayArgument(args.operands[1]));
  if (!args.operands.empty()) urlText = args.operands[0];
  for (const GivenOption& o : args.options) {
    const std::string& v = *o.value;
    if (o.name == "mqtt-prefix" || o.name == "station") {
      const bool station = o.name == "station";
      if (const std::string why = mqtt::topicPartError(v, station); !why.empty())
        return badArgument(kUsage, "--" + o.name + " \"" + v + "\" " + why);
      (station ? w.station : w.prefix) = v;
    } else if (o.name == "mqtt-cafile") {
      caFile = v;
    } else if (o.name == "mqtt-password-file") {
      passwordFile = v;
    } else if (o.name == "count") {
      w.count = parseInteger(v, 1, 1'000'000'000);
      if (!w.count) return badArgument(kUsage, badValue(o, "a number from 1 to 1000000000"));
    } else if (o.name == "lang") {
      const std::optional<Language> lang = languageOf(v);
      if (!lang) return badArgument(kUsage, badValue(o, "de or en"));
      w.lang = *lang;
    }
  }
  if (!urlText) return badArgument(kUsage, "URL is needed");
  std::string error;
  const std::optional<mqtt::MqttUrl> url = mqtt::parseMqttUrl(*urlText, error);
  std::string password;
  if (url && !mqttPassword(*url, passwordFile, password, error)) {
  } else if (url && !caFile.empty() && !url->tls) {
    error = "--mqtt-cafile goes with an mqtts:// URL";
  } else if (const std::string why = notRegular(caFile); url && !caFile.empty() && !why.empty()) {
    error = "the CA file " + caFile + " is " + why;
  }
  if (!url || !error.empty()) {
    std::fprintf(stderr, "velquor-tool watch: %s\n", error.c_str());
    return usageError(kUsage);
  }
  w.endpoint = url->endpoint();

  struct sigaction action {};
  action.sa_handler = onWatchSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  mosquitto_lib_init();
  mosquitto* m = mosquitto_new(nullptr, true, &w);
  if (m == nullptr) {
    std::fprintf(stderr, "velquor-tool watch: no MQTT client\n");
    return 1;
  }
  mosquitto_connect_callback_set(m, onConnect);
  mosquitto_message_callback_set(m, onMessage);
  if (!url->user.empty()) mosquitto_username_pw_set(m, url->user.c_str(), password.c_str());
  if (url->tls) {
    const int rc =
        mosquitto_tls_set(m, caFile.empty() ? nullptr : caFile.c_str(),
                          caFile.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
      std::fprintf(stderr, "velquor-tool watch: TLS cannot be set up: %s\n",
                   mosquitto_strerror(rc));
      mosquitto_destroy(m);
      return 2;
    }
  }
  // One thread: the loop runs here, and a lost connection is tried again every second.
  bool connected = false;
  bool lossSaid = false;
  int rc = mosquitto_connect(m, url->host.c_str(), url->port, 10);
  while (!quitWatch.load()) {
    if (rc == MOSQ_ERR_SUCCESS) {
      connected = true;
      rc = mosquitto_loop(m, 100, 1);
      if (rc == MOSQ_ERR_SUCCESS) {
        if (w.refused == 0) lossSaid = false;
        continue;
      }
    }
    if (quitWatch.load()) break;
    if (!lossSaid && w.refused == 0) {
      lossSaid = true;
      const std::string why = mosquitto_strerror(rc);
      // The data on standard output stays data; the connection's changes go to stderr.
      std::fprintf(stderr, "%s\n",
                   mqtt::watchRetryText(w.lang, w.endpoint, why, connected).c_str());
    }
    pause(1000);
    rc = mosquitto_reconnect(m);
  }
  mosquitto_disconnect(m);
  mosquitto_destroy(m);
  mosquitto_lib_cleanup();
  return w.refused != 0 ? 1 : 0;
}

const CommandRegistrar kRegistrar({"watch", kUsage, runWatch,
                                   "Prints the values and status of stations on an MQTT broker.",
                                   kOptions});

}  // namespace
}  // namespace vq::tool
