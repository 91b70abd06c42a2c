/*
 * Turns topic and payload pairs from the broker into the state of stations. splitStationTopic
 * finds out what a message is about, and parseStationMeta or parseSampleValue reads its JSON.
 * StationDirectory keeps one entry per station for a list. StationFeed follows a single station
 * and joins the separate port and graph messages of one time stamp into one sample, which goes out
 * when a later time arrives, on flush or on connectionLost, and is collected with take. Nothing
 * here locks, so calls on one object must not overlap.
 */
#include "mqtt/Stations.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/MeterTable.h"
#include "mqtt/Json.h"
#include "mqtt/MqttPayload.h"

namespace vq::mqtt {
namespace {

// A missing, non-text or unknown operator gives op::None. For a correction that means none is
// applied; between two sources it makes parseStationMeta refuse the graph. The loop needs the
// codes from Add to Div to be consecutive.
int32_t operatorOf(const JsonValue* v) {
  if (v == nullptr || v->type != JsonValue::String) return op::None;
  for (int32_t code = op::Add; code <= op::Div; ++code)
    if (v->text == operatorText(code)) return code;
  return op::None;
}

// A control character of a station's text would reach a terminal as a command.
std::string shown(std::string_view text) {
  // Replaced byte by byte: the bytes of a UTF-8 sequence are 0x80 and above, so names with umlauts
  // come through whole.
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

std::optional<int> integerIn(const JsonValue* v, int low, int high) {
  // Both bounds are included, and they are tested before the cast, so that the cast cannot
  // overflow.
  if (v == nullptr || !v->isInteger() || v->number < low || v->number > high) return std::nullopt;
  return static_cast<int>(v->number);
}

}  // namespace

void splitBrokerPath(const std::string& text, std::string& broker, std::string& path) {
  const std::size_t scheme = text.find("://");
  // The search starts behind "://", whose own slashes would otherwise end the broker part.
  const std::size_t slash =
      scheme == std::string::npos ? std::string::npos : text.find('/', scheme + 3);
  broker = text.substr(0, slash);
  path = slash == std::string::npos ? "" : text.substr(slash + 1);
  while (!path.empty() && path.back() == '/') path.pop_back();
}

std::optional<StationTopic> splitStationTopic(const std::string& prefix, std::string_view topic) {
  // The length is tested first, which makes the index of the slash valid. Asking for that slash
  // keeps the prefix "lab" from matching "lab2/s1/status".
  if (topic.size() <= prefix.size() + 1 || topic.substr(0, prefix.size()) != prefix ||
      topic[prefix.size()] != '/')
    return std::nullopt;
  std::vector<std::string_view> levels;
  std::string_view rest = topic.substr(prefix.size() + 1);
  for (;;) {
    const std::size_t slash = rest.find('/');
    // At the last level slash is npos and substr takes all that is left; a trailing "/" therefore
    // adds an empty level, which fits no form below.
    levels.push_back(rest.substr(0, slash));
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  StationTopic t;
  t.station = std::string(levels[0]);
  if (t.station.empty()) return std::nullopt;
  if (levels.size() == 2 && (levels[1] == "status" || levels[1] == "meta")) {
    t.kind = levels[1] == "status" ? StationTopic::Status : StationTopic::Meta;
    return t;
  }
  // A "/value" topic has a fourth level and ends here, so the plain values beside the JSON ones
  // are ignored.
  if (levels.size() != 3 || (levels[1] != "port" && levels[1] != "graph")) return std::nullopt;
  const bool port = levels[1] == "port";
  const std::string_view n = levels[2];
  const int count = port ? kPortCount : kGraphCount;
  // One digit is enough while both counts stay below ten. With four ports "1" to "4" pass, and
  // "0", "5" and "12" do not.
  if (n.size() != 1 || n[0] < '1' || n[0] > '0' + count) return std::nullopt;
  t.kind = port ? StationTopic::Port : StationTopic::Graph;
  t.index = n[0] - '1';
  return t;
}

// All or nothing: a missing or unusable required field gives no meta at all, with the reason in
// error. Colour, unit and correction are optional and keep their defaults when they are absent or
// not understood.
std::optional<StationMeta> parseStationMeta(std::string_view json, std::string& error) {
  const std::optional<JsonValue> doc = parseJson(json);
  if (!doc || doc->type != JsonValue::Object) {
    error = "the meta payload is no JSON object";
    return std::nullopt;
  }
  StationMeta meta;
  const JsonValue* station = doc->find("station");
  const JsonValue* running = doc->find("running");
  // 86'400'000 ms is one day; 0 is let through, and emitPending replaces it with a default.
  const std::optional<int> rate = integerIn(doc->find("rate_ms"), 0, 86'400'000);
  const JsonValue* ports = doc->find("ports");
  const JsonValue* graphs = doc->find("graphs");
  if (station == nullptr || station->type != JsonValue::String || running == nullptr ||
      running->type != JsonValue::Bool || !rate || ports == nullptr ||
      ports->type != JsonValue::Array || graphs == nullptr || graphs->type != JsonValue::Array) {
    error = "the meta payload lacks station, running, rate_ms, ports or graphs";
    return std::nullopt;
  }
  meta.station = station->text;
  meta.running = running->boolean;
  meta.rateMs = *rate;
  for (const JsonValue& p : ports->items) {
    // The payload counts ports from 1, StationMeta from 0; the graphs below are treated the same
    // way.
    const std::optional<int> port = integerIn(p.find("port"), 1, kPortCount);
    const JsonValue* key = p.find("meter");
    if (!port || key == nullptr || key->type != JsonValue::String) {
      error = "a port of the meta payload has no port number or meter";
      return std::nullopt;
    }
    StationMeta::Port out{*port - 1, meter::None};
    // The lookup gets a C string, which ends at the first null character, so the full text is
    // compared once more before the row counts.
    if (const MeterRow* row = meterRowOfKey(key->text.c_str());
        row != nullptr && key->text == row->key)
      out.meterType = row->type;
    // A meter type of a newer station is shown as a port without a known meter.
    meta.ports.push_back(out);
  }
  for (const JsonValue& g : graphs->items) {
    const std::optional<int> number = integerIn(g.find("graph"), 1, kGraphCount);
    const JsonValue* sources = g.find("sources");
    const JsonValue* operations = g.find("operations");
    // applyStationMeta has room for three sources per graph, so a longer list is refused here
    // rather than cut.
    if (!number || sources == nullptr || sources->type != JsonValue::Array ||
        sources->items.empty() || sources->items.size() > 3) {
      error = "a graph of the meta payload has no number or sources";
      return std::nullopt;
    }
    StationMeta::Graph out;
    out.graph = *number - 1;
    for (const JsonValue& s : sources->items) {
      StationMeta::Source src;
      const JsonValue* port = s.find("port");
      // A source without a port, or with null, is allowed and keeps the default; a port that is
      // given but out of range spoils the whole meta.
      if (port != nullptr && port->type != JsonValue::Null) {
        const std::optional<int> p = integerIn(port, 1, kPortCount);
        if (!p) {
          error = "a graph source of the meta payload names no port";
          return std::nullopt;
        }
        src.port = *p - 1;
      }
      src.correctionOp = operatorOf(s.find("correction"));
      if (const JsonValue* by = s.find("by"); by != nullptr && by->type == JsonValue::Number)
        src.by = static_cast<float>(by->number);
      out.sources.push_back(src);
    }
    if (operations != nullptr && operations->type == JsonValue::Array)
      for (const JsonValue& o : operations->items) out.operations.push_back(operatorOf(&o));
    // There is one operator between each two sources: three sources need two, and a single source
    // needs none, so its list may be missing. An unknown operator arrives as op::None and is
    // refused, since leaving it out would change what the graph shows.
    if (out.operations.size() + 1 != out.sources.size() ||
        std::count(out.operations.begin(), out.operations.end(), op::None) > 0) {
      error = "a graph of the meta payload has operations that do not fit its sources";
      return std::nullopt;
    }
    if (const JsonValue* c = g.find("colour"); c != nullptr && c->type == JsonValue::String)
      for (int k = 0; k < 8; ++k)
        if (c->text == colourNameOf(k)) out.colour = k;
    if (const JsonValue* u = g.find("unit"); u != nullptr && u->type == JsonValue::String)
      out.unit = u->text;
    meta.graphs.push_back(std::move(out));
  }
  return meta;
}

std::optional<RemoteValue> parseSampleValue(std::string_view json) {
  const std::optional<JsonValue> doc = parseJson(json);
  if (!doc || doc->type != JsonValue::Object) return std::nullopt;
  const JsonValue* time = doc->find("time");
  const JsonValue* value = doc->find("value");
  if (time == nullptr || time->type != JsonValue::String || value == nullptr ||
      value->type != JsonValue::Number)
    return std::nullopt;
  const std::optional<SampleTime> stamp = parseIsoLocalTime(time->text);
  const float v = static_cast<float>(value->number);
  // Tested after the narrowing to float, because a number such as 1e39 is finite in the JSON but
  // infinite as a float.
  if (!stamp || !std::isfinite(v)) return std::nullopt;
  RemoteValue out;
  out.time = *stamp;
  out.value = v;
  // A missing or unusable series number counts as 0 and does not cost the value.
  out.series = integerIn(doc->find("series"), 0, INT32_MAX).value_or(0);
  if (const JsonValue* unit = doc->find("unit"); unit != nullptr && unit->type == JsonValue::String)
    out.unit = unit->text;
  return out;
}

// ---- The list ----

StationInfo& StationDirectory::station(const std::string& name) {
  // New names go in at their sorted place, and the binary search depends on that order. Use the
  // returned reference at once, since a later insertion may move the entries.
  auto at = std::lower_bound(stations_.begin(), stations_.end(), name,
                             [](const StationInfo& s, const std::string& n) { return s.name < n; });
  if (at == stations_.end() || at->name != name) {
    at = stations_.insert(at, StationInfo{});
    at->name = name;
  }
  return *at;
}

// True means that the list has something new to show. A break in the switch leads to the refused
// count at the end, while repeated or older news returns false without being counted.
bool StationDirectory::onMessage(std::string_view topic, std::string_view payload) {
  const std::optional<StationTopic> t = splitStationTopic(prefix_, topic);
  if (!t) return false;
  switch (t->kind) {
    case StationTopic::Status: {
      if (payload != kOnline && payload != kOffline) break;
      // Looked up after the payload has been accepted, here and in the cases below, so a malformed
      // message does not add a station.
      StationInfo& s = station(t->station);
      const bool online = payload == kOnline;
      // online is empty until the first status, and empty differs from false, so a first "offline"
      // counts as a change.
      if (s.online == online) return false;
      s.online = online;
      return true;
    }
    case StationTopic::Meta: {
      std::string error;
      std::optional<StationMeta> meta = parseStationMeta(payload, error);
      if (!meta) break;
      station(t->station).meta = std::move(meta);
      return true;
    }
    case StationTopic::Port:
    case StationTopic::Graph: {
      const std::optional<RemoteValue> v = parseSampleValue(payload);
      if (!v) break;
      StationInfo& s = station(t->station);
      // Time only moves forward, and the several values of one sample count once. After 10 s 500
      // ms, a stamp of 10 s 500 or 10 s 300 is ignored and 10 s 700 is taken; the next test
      // handles earlier seconds.
      if (s.lastSample && s.lastSample->seconds == v->time.seconds &&
          s.lastSample->millis >= v->time.millis)
        return false;
      if (s.lastSample && s.lastSample->seconds > v->time.seconds) return false;
      s.lastSample = v->time;
      return true;
    }
  }
  ++refused_;
  return false;
}

std::vector<std::string> stationColumnTitles(Language lang) {
  if (lang == Language::German)
    return {"Station", "Status", "Messgeräte", "Rate", "Letzter Messwert"};
  return {"Station", "Status", "Meters", "Rate", "Last sample"};
}

// "-" stands for what is not known yet, and "?" for a port whose meter type this program does not
// know.
std::vector<std::string> stationRowTexts(const StationInfo& s, Language) {
  std::string meters = "-", rate = "-";
  if (s.meta) {
    meters.clear();
    for (const StationMeta::Port& p : s.meta->ports) {
      if (!meters.empty()) meters += ", ";
      meters += std::to_string(p.port + 1) + ": " +
                (p.meterType != meter::None ? meterNameOf(p.meterType) : "?");
    }
    if (meters.empty()) meters = "-";
    rate = std::to_string(s.meta->rateMs) + " ms";
  }
  const std::string status = !s.online ? "-" : *s.online ? kOnline : kOffline;
  return {shown(s.name), status, meters, rate, s.lastSample ? isoLocalTime(*s.lastSample) : "-"};
}

std::string stationTableText(const std::vector<StationInfo>& stations, Language lang) {
  std::vector<std::vector<std::string>> rows{stationColumnTitles(lang)};
  for (const StationInfo& s : stations) rows.push_back(stationRowTexts(s, lang));
  // Columns as wide as their widest text, counted in characters (UTF-8 "ä" is one).
  const auto width = [](const std::string& t) {
    return static_cast<std::size_t>(std::count_if(
        t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  // The title row comes first and sets the number of columns, so a row from stationRowTexts must
  // not have more cells than there are titles.
  std::vector<std::size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], width(row[c]));
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // Two blanks part the columns: in a column seven wide, "lab" gets 4 + 2 = 6. The last cell
      // is not padded, so lines have no trailing blanks.
      if (c + 1 < row.size()) line.append(widths[c] - width(row[c]) + 2, ' ');
    }
    out += line + "\n";
  }
  return out;
}

// ---- One station's samples ----

StationFeed::StationFeed(std::string prefix, std::string station)
    : prefix_(std::move(prefix)), station_(std::move(station)) {}

// True means that the status or the meta is new. Port and graph values return false even when they
// complete a sample; the caller gets samples through take.
bool StationFeed::onMessage(std::string_view topic, std::string_view payload) {
  const std::optional<StationTopic> t = splitStationTopic(prefix_, topic);
  if (!t || t->station != station_) return false;
  switch (t->kind) {
    case StationTopic::Status: {
      if (payload != kOnline && payload != kOffline) break;
      const bool online = payload == kOnline;
      if (online_ == online) return false;
      online_ = online;
      return true;
    }
    case StationTopic::Meta: {
      std::string error;
      std::optional<StationMeta> meta = parseStationMeta(payload, error);
      if (!meta) break;
      meta_ = std::move(meta);
      return true;
    }
    case StationTopic::Port:
    case StationTopic::Graph: {
      const std::optional<RemoteValue> v = parseSampleValue(payload);
      if (!v) break;
      const int64_t ms = millisOf(v->time);
      // Samples up to this time have gone out already, so a value that comes late can no longer
      // join its own.
      if (lastMillis_ && ms <= *lastMillis_) {
        ++dropped_;
        return false;
      }
      if (pending_) {
        const int64_t pendingMs = millisOf(pending_->record.time);
        if (ms < pendingMs) {
          ++dropped_;
          return false;
        }
        // With a sample pending at 1000 ms, a value at 900 is dropped, one at 1000 joins it, and
        // one at 1500 sends it out and begins the next.
        if (ms > pendingMs) emitPending();
      }
      if (!pending_) begin(*v);
      // Taken after emitPending and begin, since those empty and refill pending_ and would leave
      // an earlier reference dangling.
      SampleRecord& r = pending_->record;
      const bool port = t->kind == StationTopic::Port;
      bool& valid = port ? r.portValid[t->index] : r.graphValid[t->index];
      if (valid) {
        ++dropped_;  // the same value again within its sample
        return false;
      }
      valid = true;
      (port ? r.portValue : r.graphValue)[t->index] = v->value;
      // Graph values leave their unit behind; a graph's unit comes from the meta.
      if (port) pending_->portUnits[t->index] = v->unit;
      return false;
    }
  }
  ++refused_;
  return false;
}

void StationFeed::begin(const RemoteValue& v) {
  // A fresh entry, so that no valid flag of the sample before is carried over. The series is that
  // of the first value; later values of the same sample do not change it.
  pending_ = RemoteEntry{};
  pending_->record.kind = entry::Sample;
  pending_->record.time = v.time;
  pendingSeries_ = v.series;
}

void StationFeed::emitPending() {
  if (!pending_) return;
  // A marker opens each run of samples: before the first one, when the series number changes, and
  // after a lost connection even if the number is the same. Series 3, 3, 4 gives markers before
  // the first and the third sample.
  if (gap_ || !lastSeries_ || *lastSeries_ != pendingSeries_) {
    RemoteEntry marker{};
    marker.record.kind = entry::Marker;
    marker.record.time = pending_->record.time;
    // The interval of a station whose meta has not come yet: the program's default rate.
    marker.record.setMarkerInterval(meta_ && meta_->rateMs > 0 ? meta_->rateMs : 1000);
    out_.push_back(std::move(marker));
  }
  gap_ = false;
  lastSeries_ = pendingSeries_;
  // From here on values of this time or earlier are refused, so the ring receives strictly rising
  // sample times.
  lastMillis_ = millisOf(pending_->record.time);
  out_.push_back(std::move(*pending_));
  // A moved-from optional still holds a value, so it has to be emptied for the next value to start
  // a new sample.
  pending_.reset();
}

// The last sample has no later one to push it out. A value for the same time that arrives after
// this is dropped.
void StationFeed::flush() { emitPending(); }

void StationFeed::connectionLost() {
  // The waiting sample was received before the break, so it goes out before gap_ is set; the
  // marker then falls in front of the first sample after the break.
  emitPending();
  gap_ = true;
}

std::vector<RemoteEntry> StationFeed::take() {
  std::vector<RemoteEntry> out;
  // The swap leaves out_ empty, so each entry is handed over once; a sample still being collected
  // stays in pending_.
  out.swap(out_);
  return out;
}

}  // namespace vq::mqtt
