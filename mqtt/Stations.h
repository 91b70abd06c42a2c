#pragma once
// The receiving side of the published topics, without the network: what a subscriber knows of
// the stations under a prefix (their retained status and meta, the time of their last sample),
// and one watched station's samples put back together in order, each drawn once.
//
// Everything that arrives is a station's own text and is checked here: a topic that is not ours,
// a payload that is not the documented JSON, a value that is no finite number or a time stamp
// that does not read back is left out and counted, never passed on.
//
// Threads: one thread per object (the caller's); the functions are pure.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Tables.h"
#include "platform/Language.h"

namespace vq::mqtt {

// "mqtt://[user@]host[:port]/PATH" as the broker's URL and the topic levels after it (empty
// without a path). The broker part is read by parseMqttUrl.
void splitBrokerPath(const std::string& text, std::string& broker, std::string& path);

// A topic under `prefix` split into its station and what it carries.
struct StationTopic {
  enum Kind { Status, Meta, Port, Graph };
  std::string station;
  Kind kind = Status;
  int index = 0;  // Port 0..3, Graph 0..7
};
// Nothing for another prefix, the plain /value topics and anything else.
std::optional<StationTopic> splitStationTopic(const std::string& prefix, std::string_view topic);

// The retained meta payload as read back.
struct StationMeta {
  struct Port {
    int port = 0;  // 0..3
    int meterType = meter::None;
  };
  struct Source {
    int port = kNoSource;  // 0..3, or kNoSource for a constant
    int32_t correctionOp = op::None;
    float by = 1.0f;
  };
  struct Graph {
    int graph = 0;  // 0..7
    std::vector<Source> sources;
    std::vector<int32_t> operations;  // one fewer than the sources
    int32_t colour = kNoColour;
    std::string unit;  // UTF-8
  };
  std::string station;
  bool running = false;
  int32_t rateMs = 0;
  std::vector<Port> ports;
  std::vector<Graph> graphs;
};
// Nothing with `error` (English) for a payload that is not a meta text; members it does not
// know are passed over.
std::optional<StationMeta> parseStationMeta(std::string_view json, std::string& error);

// One station as the list shows it.
struct StationInfo {
  std::string name;
  std::optional<bool> online;  // nothing until the status is known
  std::optional<StationMeta> meta;
  std::optional<SampleTime> lastSample;
};

// The stations under a prefix, from every message of their topics.
class StationDirectory {
 public:
  explicit StationDirectory(std::string prefix) : prefix_(std::move(prefix)) {}
  // True when what the list shows changed.
  bool onMessage(std::string_view topic, std::string_view payload);
  // By name.
  const std::vector<StationInfo>& stations() const { return stations_; }
  uint64_t refused() const { return refused_; }

 private:
  StationInfo& station(const std::string& name);
  std::string prefix_;
  std::vector<StationInfo> stations_;
  uint64_t refused_ = 0;
};

// The table `velquor-tool stations` prints and the station list shows: a head row and one row
// per station (name, status, meters, rate, last sample), every text safe for a terminal.
std::vector<std::string> stationColumnTitles(Language lang);
std::vector<std::string> stationRowTexts(const StationInfo& info, Language lang);
std::string stationTableText(const std::vector<StationInfo>& stations, Language lang);

// A sample's value of one topic: the time stamp, the value in the unit's base, the series.
struct RemoteValue {
  SampleTime time;
  float value = 0;
  int32_t series = 0;
  std::string unit;  // the base unit, UTF-8; empty when the payload has none
};
// Nothing for a payload without a readable time and a finite value.
std::optional<RemoteValue> parseSampleValue(std::string_view json);

// A ring entry of a watched station, with the base unit of each port's value (UTF-8).
struct RemoteEntry {
  SampleRecord record;
  std::array<std::string, kPortCount> portUnits;
};

// One watched station's messages put together into ring entries: the values of one time stamp
// make one sample; a sample older than or as old as the last one given out (a late message, or
// a QoS 1 message sent again after an outage) is left out and counted. A new series at the
// station, and a lost connection, put a series marker before the next sample.
class StationFeed {
 public:
  StationFeed(std::string prefix, std::string station);

  // True when the station's meta or status changed (read them with meta() and online()).
  bool onMessage(std::string_view topic, std::string_view payload);
  // No more values of the sample being put together are coming (a quiet moment after a burst,
  // or the end): it is given out.
  void flush();
  // The broker went away; the next sample begins after a gap.
  void connectionLost();
  // The entries made since the last call, oldest first (entry::Sample or entry::Marker).
  std::vector<RemoteEntry> take();

  const std::optional<StationMeta>& meta() const { return meta_; }
  std::optional<bool> online() const { return online_; }
  uint64_t dropped() const { return dropped_; }  // late or again
  uint64_t refused() const { return refused_; }  // not the documented payload
  bool pending() const { return pending_.has_value(); }

 private:
  void begin(const RemoteValue& v);
  void emitPending();
  static int64_t millisOf(const SampleTime& t) { return int64_t{t.seconds} * 1000 + t.millis; }

  std::string prefix_;
  std::string station_;
  std::optional<StationMeta> meta_;
  std::optional<bool> online_;
  std::optional<RemoteEntry> pending_;
  int32_t pendingSeries_ = 0;
  std::optional<int64_t> lastMillis_;
  std::optional<int32_t> lastSeries_;
  bool gap_ = false;
  std::vector<RemoteEntry> out_;
  uint64_t dropped_ = 0;
  uint64_t refused_ = 0;
};

}  // namespace vq::mqtt
