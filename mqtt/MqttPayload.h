#pragma once
// The payload texts of the publisher, and its topics (mqtt/MqttTopics.h), without the network: what
// a subscriber reads is a contract (docs/mqtt.md, docs/mqtt-sample.schema.json). Pure functions,
// any thread.
//
//   P/S/port/N, P/S/graph/G        {"time":…,"value":…,"unit":…,"ac":…,"text":…,
//                                   "display_unit":…,"series":…}
//   P/S/port/N/value, …/graph/G/value   the plain number
//   P/S/status                     retained "online" / "offline"
//   P/S/meta                       retained JSON: meter types, rate, graph definitions

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Tables.h"
#include "mqtt/MqttTopics.h"
#include "platform/Clock.h"
#include "platform/Language.h"

namespace vq::mqtt {

inline constexpr const char* kOnline = "online";
inline constexpr const char* kOffline = "offline";
inline constexpr const char* kDiscoveryPrefix = "homeassistant";

// The names the meta payload uses: a meter type's key ("metrix45") and name ("Metrix 4 1/2"), a
// colour's name ("red"), an operator ("+"); "" for none.
const char* meterKeyOf(int type);
const char* meterNameOf(int type);
const char* colourNameOf(int32_t colour);
const char* operatorText(int32_t code);

// A JSON string literal of UTF-8 text, quotes included.
void appendJsonString(std::string& out, std::string_view text);
// The shortest text that reads back as exactly this float; false (nothing appended) for an
// infinity or NaN, which JSON cannot hold.
bool appendShortest(std::string& out, float value);
// "2026-12-18T14:40:03.250+01:00": local time with the offset the stamp carries.
std::string isoLocalTime(const SampleTime& time);
// The stamp back from such a text (the offset as tzMinutesWest, daylight saving 0); nothing for
// any other text or a date out of range.
std::optional<SampleTime> parseIsoLocalTime(std::string_view text);

// The unit a value is published in: the base unit of a graph's unit text ("V" of "V~", "Ω" of
// "OHM", "%" of "%RH"), UTF-8, with "~" (alternating current) as a flag of its own.
struct BaseUnit {
  std::string unit;
  bool ac = false;
};
BaseUnit baseUnit(const GraphRecord& graph);

// A value for the payload: its base unit, and the value as the displays show it: "text" is
// formatValue's text without its padding, "displayUnit" the prefixed unit at its end ("mV").
struct ShownValue {
  std::string unit;
  std::string displayUnit;
  std::string text;
  bool ac = false;
};
ShownValue shownValue(float value, const GraphRecord& graph, Language lang);

// Home Assistant's device class for a base unit; empty where it has none (Ω, F).
std::string deviceClass(const std::string& unit);

// The record a port's value is formatted with: its unit text as a graph of that port alone would
// show it, its meter's count range.
GraphRecord portDisplayRecord(const Tables& tables, int port);

// {"time":…,"value":…,"unit":…,"ac":…,"text":…,"display_unit":…,"series":…}; nothing for a
// value JSON cannot hold.
std::optional<std::string> sampleJson(const SampleTime& time, float value, const ShownValue& shown,
                                      int32_t series);

// The retained meta payload: the station, whether a measurement runs, its rate, the meter type and
// unit of every port in use (and a SCPI meter's identity, its *IDN? answer, where `identities`
// gives one), and every defined graph's sources, operations, colour name and unit.
using PortIdentities = std::array<std::string, kPortCount>;
std::string metaJson(const Tables& tables, const std::string& station, bool running,
                     int32_t updateRateMs, const PortIdentities& identities = {});

// Home Assistant's discovery topic of port or graph `index` (0-based):
// "PREFIX/sensor/STATION_port1/config", the station's characters other than letters, digits,
// '-' and '_' as '_'.
std::string discoveryTopic(const std::string& prefix, const std::string& station, bool graph,
                           int index);
// Its retained config: a sensor of the JSON sample's value in its base unit, with the device
// class of that unit, available while the station's status topic says "online".
std::string discoveryJson(const MqttTopics& topics, const std::string& station, bool graph,
                          int index, const BaseUnit& unit);

// The value of `key` in a JSON object as a string, or a number or boolean as its shortest text;
// nothing when the key is missing or the text is no JSON object (for `watch` and the tests).
std::optional<std::string> jsonField(std::string_view json, std::string_view key);

// What `watch` prints for a message under `prefix`: "S port 1: 1.234 V", "S graph 2: …",
// "S online"; nothing for the other topics (meta, the plain values) and for what is not ours.
// Control characters of the network's texts (C0, DEL, C1) are printed as '?'.
std::optional<std::string> watchLine(const std::string& prefix, const std::string& topic,
                                     std::string_view payload);

}  // namespace vq::mqtt
