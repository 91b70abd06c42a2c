/*
 * Turns each sample of a measurement into messages for the sink, and sends the retained
 * descriptions only when what they describe has changed. onSample first compares the tables with
 * the last meta text sent, then collects two messages per valid value in batch_ and hands them
 * over in one call. Discovery configs go out with the meta text, so setDiscovery must come before
 * the first one to take effect at once.
 */
#include "mqtt/MqttPublisher.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vq::mqtt {

// Free slots count as equal whatever they still hold. Corrections are compared as bytes, so a NaN
// equals itself and does not cause a new meta text at every sample. Unit texts are compared only
// up to their terminator, since the bytes behind it mean nothing.
bool MqttPublisher::MetaKey::operator==(const MetaKey& o) const {
  if (meters != o.meters || portUnits != o.portUnits || running != o.running || rate != o.rate ||
      identities != o.identities)
    return false;
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& a = graphs[g];
    const GraphRecord& b = o.graphs[g];
    if (a.slotFree != b.slotFree) return false;
    if (a.slotFree) continue;
    if (std::memcmp(a.source, b.source, sizeof a.source) != 0 ||
        std::memcmp(a.operation, b.operation, sizeof a.operation) != 0 ||
        std::memcmp(a.correctionOp, b.correctionOp, sizeof a.correctionOp) != 0 ||
        std::memcmp(a.correction, b.correction, sizeof a.correction) != 0 || a.colour != b.colour ||
        std::strncmp(a.unitText, b.unitText, sizeof a.unitText) != 0)
      return false;
  }
  return true;
}

// Keeps a reference to the sink, which must outlive the publisher.
MqttPublisher::MqttPublisher(MqttSink& sink, const std::string& prefix, const std::string& station,
                             Language lang)
    : sink_(sink), topics_(prefix, station), station_(station), lang_(lang) {}

void MqttPublisher::publishMetaIfChanged(const Tables& tables) {
  MetaKey key;
  for (int p = 0; p < kPortCount; ++p) {
    key.meters[p] = tables.ports[p].meterType;
    key.portUnits[p] = {tables.ports[p].unitCode[0], tables.ports[p].modeCode[0]};
  }
  key.graphs = tables.graphs;
  key.running = running_;
  key.rate = rate_;
  // Asked on every call, thus at each sample, so the function must be quick. The answer is kept in
  // the key, and the text below is made from that same copy.
  if (identities_) key.identities = identities_();
  // metaSent_ forces the first text out even if the tables happen to equal a default key.
  if (metaSent_ && key == lastMeta_) return;
  lastMeta_ = key;
  metaSent_ = true;
  sink_.publishRetained(
      {topics_.meta(), metaJson(tables, station_, running_, rate_, key.identities), true});
  if (!discoveryPrefix_.empty()) publishDiscovery(tables);
}

void MqttPublisher::publishDiscovery(const Tables& tables) {
  // Collects the topics in use now. Those in discoveryTopics_ but not here get an empty retained
  // message, which deletes the retained one at the broker: if graph 2 is freed, its config is
  // cleared while graph 1 is simply sent again.
  std::vector<std::string> sent;
  const auto config = [&](bool graph, int index, const GraphRecord& unitOf) {
    const std::string topic = discoveryTopic(discoveryPrefix_, station_, graph, index);
    sink_.publishRetained(
        {topic, discoveryJson(topics_, station_, graph, index, baseUnit(unitOf)), true});
    sent.push_back(topic);
  };
  for (int p = 0; p < kPortCount; ++p)
    if (tables.ports[p].meterType > meter::None) config(false, p, portDisplayRecord(tables, p));
  for (int g = 0; g < kGraphCount; ++g)
    if (!tables.graphs[g].slotFree) config(true, g, tables.graphs[g]);
  // A port or graph no longer in use leaves no sensor behind.
  for (const std::string& old : discoveryTopics_)
    if (std::find(sent.begin(), sent.end(), old) == sent.end())
      sink_.publishRetained({old, std::string(), true});
  discoveryTopics_ = std::move(sent);
}

// Covers the topics this object has sent and not yet cleared. Emptying the list makes a second
// call do nothing.
void MqttPublisher::removeDiscovery() {
  for (const std::string& topic : discoveryTopics_)
    sink_.publishRetained({topic, std::string(), true});
  discoveryTopics_.clear();
}

void MqttPublisher::publishValue(const std::string& topic, const std::string& valueTopic,
                                 const SampleRecord& sample, float value,
                                 const GraphRecord& shownAs) {
  std::optional<std::string> json =
      sampleJson(sample.time, value, shownValue(value, shownAs, lang_), series_);
  if (!json) return;  // an infinity or NaN (a division by zero) is no value to publish
  std::string plain;
  // Cannot fail here, because sampleJson has already turned away what appendShortest refuses; JSON
  // and plain number are sent together or not at all.
  appendShortest(plain, value);
  batch_.push_back({topic, std::move(*json), false});
  batch_.push_back({valueTopic, std::move(plain), false});
}

void MqttPublisher::onSample(const Tables& tables, const SampleRecord& sample) {
  if (sample.kind != entry::Sample) return;
  // Units follow the readings, so a unit change shows here first.
  publishMetaIfChanged(tables);
  for (int p = 0; p < kPortCount; ++p) {
    if (tables.ports[p].meterType == meter::None || !sample.portValid[p]) continue;
    publishValue(topics_.port(p), topics_.portValue(p), sample, sample.portValue[p],
                 portDisplayRecord(tables, p));
  }
  for (int g = 0; g < kGraphCount; ++g) {
    if (tables.graphs[g].slotFree || !sample.graphValid[g]) continue;
    publishValue(topics_.graph(g), topics_.graphValue(g), sample, sample.graphValue[g],
                 tables.graphs[g]);
  }
  sink_.publishAll(batch_);
}

// Samples after the marker carry the next number, which lets a reader tell the series apart; the
// first is 0.
void MqttPublisher::onSeriesMarker(const Tables&, int32_t) { ++series_; }

void MqttPublisher::onMeasurementChanged(const Tables& tables, bool running, int32_t updateRateMs) {
  // Both fields are stored first, because publishMetaIfChanged reads them into its key.
  running_ = running;
  rate_ = updateRateMs;
  publishMetaIfChanged(tables);
}

}  // namespace vq::mqtt
