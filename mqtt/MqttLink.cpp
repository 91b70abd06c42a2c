/*
 * Ties one MQTT client to a publisher: samples go through the publisher, while connection events
 * and losses become texts for the `say` callback. Events arrive on the client's sender thread and
 * the other texts come from the caller's, so `say` must cope with both. stopped() ends the client
 * and adds up what was lost.
 */
#include "mqtt/MqttLink.h"

#include <unistd.h>

#include <cstring>

#include "mqtt/MqttPayload.h"
#include "mqtt/MqttTexts.h"

namespace vq::mqtt {

std::string hostStation(std::string& error) {
  char host[256] = {};
  // The last byte is held back from gethostname and stays zero, so a cut-off name still ends.
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') std::strcpy(host, "velquor");
  const std::string station = host;
  if (const std::string why = topicPartError(station, true); !why.empty()) {
    error = "the host name \"" + station + "\" " + why;
    return {};
  }
  return station;
}

std::unique_ptr<MqttLink> MqttLink::start(const MqttLinkSettings& s, Language lang, Say say,
                                          std::string& error) {
  MqttClientConfig config;
  config.url = s.url;
  config.password = s.password;
  config.caFile = s.caFile;
  config.qos = s.qos;
  config.queueBound = s.queueBound;
  // A broker drops the older of two connections with the same client id; the process id keeps two
  // processes on one host apart.
  config.clientId = "velquor-" + s.station + "-" + std::to_string(::getpid());
  config.statusTopic = MqttTopics(s.prefix, s.station).status();
  std::unique_ptr<MqttLink> link(new MqttLink(std::move(config), s, lang, std::move(say)));
  if (!link->client_.start(error)) return nullptr;
  return link;
}

// The endpoint and the bound are read from `config` before client_ takes it over. Members are
// initialised in the order the class declares them, so client_ must be declared after both.
MqttLink::MqttLink(MqttClientConfig config, const MqttLinkSettings& s, Language lang, Say say)
    : lang_(lang),
      say_(std::move(say)),
      endpoint_(config.url.endpoint()),
      station_(s.station),
      bound_(config.queueBound),
      client_(std::move(config)),
      publisher_(client_, s.prefix, s.station, lang),
      removeDiscovery_(s.removeDiscovery) {
  publisher_.setDiscovery(s.discoveryPrefix);
  // The handler keeps `this` and must be set before the client starts, as its thread calls it
  // without a lock.
  client_.setEventHandler([this](const MqttEvent& e) { onEvent(e); });
}

void MqttLink::onEvent(const MqttEvent& e) {
  switch (e.kind) {
    case MqttEvent::Connected:
      reached_.store(true);
      say_(connectedText(lang_, endpoint_, station_), false);
      break;
    case MqttEvent::Reconnected:
      say_(reconnectedText(lang_, endpoint_, e.queued), false);
      break;
    case MqttEvent::Unreachable:
      say_(unreachableText(lang_, endpoint_, e.detail), true);
      break;
    case MqttEvent::Refused:
      say_(refusedText(lang_, endpoint_, e.code), true);
      break;
    case MqttEvent::Lost:
      say_(lostText(lang_, endpoint_, e.detail, bound_), true);
      if (e.unconfirmed > 0) say_(unconfirmedText(lang_, e.unconfirmed), true);
      break;
  }
}

void MqttLink::onSample(const Tables& tables, const SampleRecord& sample) {
  publisher_.onSample(tables, sample);
  // Said once per link, or a full queue would bring a warning with each sample; stopped() gives
  // the final total.
  if (!dropReported_ && client_.dropped() > 0) {
    dropReported_ = true;
    say_(droppedText(lang_, client_.dropped(), bound_), true);
  }
}

void MqttLink::stopped(std::chrono::milliseconds drainFor) {
  if (stopped_) return;
  stopped_ = true;
  // Has to come before stop(), which ends the sending thread.
  if (removeDiscovery_) publisher_.removeDiscovery();
  const MqttClient::Summary summary = client_.stop(drainFor);
  // Unconfirmed messages count as lost but get no text here, since onEvent speaks of them when a
  // connection is lost.
  lost_ = summary.dropped + summary.undelivered + summary.unconfirmed;
  if (summary.dropped > 0) say_(droppedText(lang_, summary.dropped, bound_), true);
  if (summary.undelivered > 0) say_(undeliveredText(lang_, summary.undelivered), true);
}

}  // namespace vq::mqtt
