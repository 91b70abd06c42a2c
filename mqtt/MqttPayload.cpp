/*
 * Turns readings, times and table records into the UTF-8 JSON and topic texts the publisher sends,
 * and reads such texts back for a watcher. Texts grow by appending to one string: appendJsonString
 * escapes the variable ones and appendShortest writes the floats. Unit texts start as Windows-1252
 * and pass through baseUnit, so samples, meta text and discovery configs name the same unit for
 * the same record. A port has no graph record of its own, so portDisplayRecord makes one before
 * its value or unit is formatted. The functions keep no state between calls.
 */
#include "mqtt/MqttPayload.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QString>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/CivilDate.h"
#include "core/FormatValue.h"
#include "core/MeterTable.h"
#include "core/Windows1252.h"

namespace vq::mqtt {
namespace {

// The position is the colour number, so the order is fixed. The bound 8 in colourNameOf and
// metaJson must follow the length of this table.
constexpr const char* kColourNames[] = {"red",  "green", "blue", "yellow",
                                        "pink", "black", "cyan", "grey"};
// Indexed by operator code. operatorText admits codes up to op::Div, so a further operator needs
// an entry here as well.
constexpr const char* kOperators[] = {"", "+", "-", "*", "/"};

// Pads with zeros on the left and never cuts: 7 at width 2 gives 07, 250 at width 2 stays 250. The
// zeros go before a minus sign too, so callers pass no negative number.
void putDigits(std::string& out, int64_t v, int width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  for (int n = static_cast<int>(end - buf); n < width; ++n) out.push_back('0');
  out.append(buf, end);
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    // Without the cast a platform with signed char would see every byte from 0x80 up as negative,
    // hence below 0x20, and escape the bytes of each non-ASCII letter.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      out += "\\u00";
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

bool appendShortest(std::string& out, float value) {
  if (!std::isfinite(value)) return false;
  char buf[32];
  // The float overload matters: 0.1f gives 0.1, while the same value widened to double would give
  // 0.10000000149011612. The text does not depend on the locale, so the decimal point stays a
  // point.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
  return true;
}

// An unknown type gives the empty text, never null, so callers can pass the result straight on as
// a string.
const char* meterKeyOf(int type) {
  const MeterRow* row = meterRow(type);
  return row != nullptr ? row->key : "";
}
const char* meterNameOf(int type) {
  const MeterRow* row = meterRow(type);
  return row != nullptr ? row->name : "";
}
const char* colourNameOf(int32_t colour) {
  return colour >= 0 && colour < 8 ? kColourNames[colour] : "";
}
const char* operatorText(int32_t code) {
  return code > 0 && code <= op::Div ? kOperators[code] : "";
}

std::optional<SampleTime> parseIsoLocalTime(std::string_view t) {
  // YYYY-MM-DDTHH:MM:SS.mmm+HH:MM, every field at its place.
  if (t.size() != 29 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':' || t[19] != '.' || (t[23] != '+' && t[23] != '-') || t[26] != ':')
    return std::nullopt;
  // A character that is no digit only clears this flag while the sum runs on with a meaningless
  // number, so ok is tested before a field is used.
  bool ok = true;
  const auto digits = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t k = at; k < at + n; ++k) {
      if (t[k] < '0' || t[k] > '9') ok = false;
      v = v * 10 + (t[k] - '0');
    }
    return v;
  };
  const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
  const int millis = digits(20, 3), offH = digits(24, 2), offM = digits(27, 2);
  if (!ok || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 59 || offH > 23 || offM > 59)
    return std::nullopt;
  const int eastMinutes = (t[23] == '-' ? -1 : 1) * (offH * 60 + offM);
  const int64_t local =
      daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  // The text holds local time, so an eastern offset is subtracted: 14:40 at +01:00 is 13:40 UTC,
  // and tzMinutesWest becomes -60. isoLocalTime adds the offset back.
  const int64_t utc = local - int64_t{eastMinutes} * 60;
  // Computed in 64 bits and checked here, because the stamp keeps its seconds in 32 bits and the
  // cast below would otherwise change the date.
  if (utc < INT32_MIN || utc > INT32_MAX) return std::nullopt;
  SampleTime time;
  time.seconds = static_cast<int32_t>(utc);
  time.millis = static_cast<uint16_t>(millis);
  time.tzMinutesWest = static_cast<int16_t>(-eastMinutes);
  return time;
}

std::string isoLocalTime(const SampleTime& time) {
  const int32_t eastMinutes = -time.tzMinutesWest;
  const int64_t local = int64_t{time.seconds} + int64_t{eastMinutes} * 60;
  // Division truncates towards zero, so times before 1970 are shifted to round down. For local =
  // -1 this gives day -1 and inDay 86399, which is 23:59:59 on 31 December 1969; plain division
  // would give day 0 and a negative time of day.
  const int64_t days = (local >= 0 ? local : local - 86399) / 86400;
  const int64_t inDay = local - days * 86400;
  int64_t year = 0;
  int month = 0, day = 0;
  civilFromDays(days, year, month, day);
  std::string out;
  out.reserve(32);
  putDigits(out, year, 4);
  out.push_back('-');
  putDigits(out, month, 2);
  out.push_back('-');
  putDigits(out, day, 2);
  out.push_back('T');
  putDigits(out, inDay / 3600, 2);
  out.push_back(':');
  putDigits(out, inDay / 60 % 60, 2);
  out.push_back(':');
  putDigits(out, inDay % 60, 2);
  out.push_back('.');
  putDigits(out, time.millis % 1000, 3);
  // The sign is written on its own and the digits come from the absolute value, so that -90
  // minutes reads -01:30 and not a minus in both fields.
  const int32_t offset = eastMinutes < 0 ? -eastMinutes : eastMinutes;
  out.push_back(eastMinutes < 0 ? '-' : '+');
  putDigits(out, offset / 60, 2);
  out.push_back(':');
  putDigits(out, offset % 60, 2);
  return out;
}

BaseUnit baseUnit(const GraphRecord& graph) {
  // The extra zero byte ends the text even when the unit fills the whole field without a
  // terminator.
  char text[sizeof graph.unitText + 1] = {};
  std::memcpy(text, graph.unitText, sizeof graph.unitText);
  std::string unit = text;
  BaseUnit out;
  if (const std::size_t tilde = unit.find('~'); tilde != std::string::npos) {
    out.ac = true;
    unit.erase(tilde, 1);
  }
  // Compared after the tilde is gone and before conversion to UTF-8, so the left side must be
  // plain ASCII. A unit without an entry keeps its converted text: V~ gives V with ac set, OHM~
  // gives the omega with ac set.
  static constexpr std::pair<const char*, const char*> kNames[] = {
      {"OHM", "\u03A9"}, {"%RH", "%"}, {"RPM", "rpm"}};
  out.unit = utf8FromWindows1252(unit);
  for (const auto& [shown, base] : kNames)
    if (unit == shown) out.unit = base;
  return out;
}

ShownValue shownValue(float value, const GraphRecord& graph, Language lang) {
  char text[kValueTextSize];
  const int n = formatValue(text, sizeof text, value, graph, lang);
  // A view into the local buffer; trimming moves only its ends, and the results are copied into
  // strings before the buffer goes.
  std::string_view shown(text, static_cast<std::size_t>(n));
  while (!shown.empty() && shown.front() == ' ') shown.remove_prefix(1);
  while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
  const BaseUnit base = baseUnit(graph);
  // A formatted text such as "  1.234 mV" ends as text "1.234 mV" and displayUnit "mV", while unit
  // is the base unit V from the record. A text without a blank leaves displayUnit empty.
  ShownValue out;
  out.unit = base.unit;
  out.ac = base.ac;
  out.text = utf8FromWindows1252(shown);
  // The number never holds a blank; what follows the last one is the prefixed unit.
  if (const std::size_t blank = shown.rfind(' '); blank != std::string_view::npos)
    out.displayUnit = utf8FromWindows1252(shown.substr(blank + 1));
  return out;
}

std::string deviceClass(const std::string& unit) {
  // Matched against the output of baseUnit, exactly and in UTF-8. Relative humidity therefore
  // appears as a bare percent sign.
  static constexpr std::pair<const char*, const char*> kClasses[] = {
      {"V", "voltage"},           {"A", "current"},    {"\u00B0C", "temperature"},
      {"\u00B0F", "temperature"}, {"Hz", "frequency"}, {"%", "humidity"}};
  for (const auto& [u, c] : kClasses)
    if (unit == u) return c;
  return {};
}

GraphRecord portDisplayRecord(const Tables& tables, int port) {
  GraphRecord record;
  record.slotFree = false;
  const PortRecord& p = tables.ports[port];
  // Set before the search, so both ways out carry the port's own count range and not that of the
  // graph whose unit text is borrowed.
  record.displayCounts = p.countRange;
  // A graph of this port alone already has the displays' unit text (with the GDM 705's Fahrenheit,
  // which only its frame tells).
  for (const GraphRecord& g : tables.graphs) {
    // No first operation means that the graph shows source 0 alone. The first such graph wins; a
    // graph that combines ports may have another unit and is passed over.
    if (!g.slotFree && g.source[0] == port && g.operation[0] == op::None) {
      std::memcpy(record.unitText, g.unitText, sizeof record.unitText);
      return record;
    }
  }
  unitTextOfLetter(p.unitCode[0], false, record.unitText);
  // Mode letter A marks alternating current. The tilde goes to the second place and the text ends
  // there; baseUnit later takes it out again and sets ac.
  if (p.modeCode[0] == 'A') {
    record.unitText[1] = '~';
    record.unitText[2] = 0;
  }
  return record;
}

std::optional<std::string> sampleJson(const SampleTime& time, float value, const ShownValue& shown,
                                      int32_t series) {
  std::string out;
  out.reserve(128);
  out += "{\"time\":\"";
  out += isoLocalTime(time);
  out += "\",\"value\":";
  // An infinity or NaN drops the half-built text, so the caller gets a whole object or nothing.
  if (!appendShortest(out, value)) return std::nullopt;
  out += ",\"unit\":";
  appendJsonString(out, shown.unit);
  out += shown.ac ? ",\"ac\":true" : ",\"ac\":false";
  out += ",\"text\":";
  appendJsonString(out, shown.text);
  out += ",\"display_unit\":";
  appendJsonString(out, shown.displayUnit);
  out += ",\"series\":";
  out += std::to_string(series);
  out += '}';
  return out;
}

namespace {

// ,"unit":"V","ac":true,"unit_text":"V~": the base unit as in the samples, and the unit text the
// program shows.
void appendUnit(std::string& out, const GraphRecord& graph) {
  const BaseUnit base = baseUnit(graph);
  char text[sizeof graph.unitText + 1] = {};
  std::memcpy(text, graph.unitText, sizeof graph.unitText);
  out += ",\"unit\":";
  appendJsonString(out, base.unit);
  out += base.ac ? ",\"ac\":true" : ",\"ac\":false";
  out += ",\"unit_text\":";
  appendJsonString(out, utf8FromWindows1252(text));
}

}  // namespace

// Both lists skip unused entries but keep the slot's own number, counted from 1: with only the
// third port in use, the list holds one entry with port 3. Readers must go by that number and not
// by the position in the list.
std::string metaJson(const Tables& tables, const std::string& station, bool running,
                     int32_t updateRateMs, const PortIdentities& identities) {
  std::string out = "{\"station\":";
  appendJsonString(out, station);
  out += ",\"running\":";
  out += running ? "true" : "false";
  out += ",\"rate_ms\":" + std::to_string(updateRateMs) + ",\"ports\":[";
  bool first = true;
  for (int p = 0; p < kPortCount; ++p) {
    const int type = tables.ports[p].meterType;
    if (meterRow(type) == nullptr) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"port\":" + std::to_string(p + 1) + ",\"meter\":";
    appendJsonString(out, meterKeyOf(type));
    out += ",\"name\":";
    appendJsonString(out, meterNameOf(type));
    appendUnit(out, portDisplayRecord(tables, p));
    if (!identities[p].empty()) {
      out += ",\"identity\":";
      appendJsonString(out, identities[p]);
    }
    out += '}';
  }
  out += "],\"graphs\":[";
  first = true;
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables.graphs[g];
    if (graph.slotFree) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"graph\":" + std::to_string(g + 1) + ",\"sources\":[";
    // Operations join the sources from left to right, so the first empty one ends the chain. With
    // + and then none, used is 2 and one operation is listed; the third source is ignored.
    const int used = graph.operation[0] == op::None ? 1 : graph.operation[1] == op::None ? 2 : 3;
    for (int k = 0; k < used; ++k) {
      if (k > 0) out += ',';
      const int32_t s = graph.source[k];
      out += "{\"port\":";
      // A source outside the port range becomes null instead of a false number, and the entry
      // stays, so sources and operations still match by position.
      out += s >= 0 && s < kPortCount ? std::to_string(s + 1) : "null";
      if (graph.correctionOp[k] != op::None) {
        out += ",\"correction\":";
        appendJsonString(out, operatorText(graph.correctionOp[k]));
        out += ",\"by\":";
        // appendShortest adds nothing for an infinity or NaN; null keeps the object valid JSON.
        if (!appendShortest(out, graph.correction[k])) out += "null";
      }
      out += '}';
    }
    out += "],\"operations\":[";
    for (int k = 0; k + 1 < used; ++k) {
      if (k > 0) out += ',';
      appendJsonString(out, operatorText(graph.operation[k]));
    }
    out += "],\"colour\":";
    if (graph.colour >= 0 && graph.colour < 8)
      appendJsonString(out, kColourNames[graph.colour]);
    else
      out += "null";
    appendUnit(out, graph);
    out += '}';
  }
  out += "]}";
  return out;
}

namespace {

// Works byte by byte: in the C locale a two-byte UTF-8 letter becomes two underscores, so Küche
// gives K__che. The cast is needed because isalnum is undefined for negative values.
std::string stationId(const std::string& station) {
  std::string id;
  for (const char c : station)
    id.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_');
  return id;
}

std::string objectId(const std::string& station, bool graph, int index) {
  return stationId(station) + (graph ? "_graph" : "_port") + std::to_string(index + 1);
}

}  // namespace

// The topic does not depend on the unit, so a config sent after a unit change replaces the
// retained one at the same place.
std::string discoveryTopic(const std::string& prefix, const std::string& station, bool graph,
                           int index) {
  return prefix + "/sensor/" + objectId(station, graph, index) + "/config";
}

// State and attributes share one topic: the template picks the number out of the JSON sample, and
// its other fields become attributes of the sensor. The id comes from objectId as in
// discoveryTopic, so topic and unique_id stay in step.
std::string discoveryJson(const MqttTopics& topics, const std::string& station, bool graph,
                          int index, const BaseUnit& unit) {
  const std::string id = objectId(station, graph, index);
  std::string out = "{\"name\":";
  appendJsonString(out, (graph ? "Graph " : "Port ") + std::to_string(index + 1));
  out += ",\"unique_id\":";
  appendJsonString(out, "velquor_" + id);
  out += ",\"object_id\":";
  appendJsonString(out, "velquor_" + id);
  out += ",\"state_topic\":";
  appendJsonString(out, graph ? topics.graph(index) : topics.port(index));
  out += ",\"value_template\":\"{{ value_json.value }}\"";
  out += ",\"json_attributes_topic\":";
  appendJsonString(out, graph ? topics.graph(index) : topics.port(index));
  // Unit and device class are left out when empty, since an empty string would count as a given
  // value.
  if (!unit.unit.empty()) {
    out += ",\"unit_of_measurement\":";
    appendJsonString(out, unit.unit);
  }
  if (const std::string c = deviceClass(unit.unit); !c.empty()) {
    out += ",\"device_class\":";
    appendJsonString(out, c);
  }
  out += ",\"state_class\":\"measurement\"";
  out += ",\"availability_topic\":";
  appendJsonString(out, topics.status());
  // These two words must equal kOnline and kOffline, which watchLine expects on the status topic.
  out += ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\"";
  out += ",\"device\":{\"identifiers\":[";
  appendJsonString(out, "velquor_" + stationId(station));
  out += "],\"name\":";
  appendJsonString(out, "Velquor " + station);
  out += ",\"manufacturer\":\"Orbanel\",\"model\":\"Velquor\",\"sw_version\":\"" VQ_VERSION "\"}}";
  return out;
}

std::optional<std::string> jsonField(std::string_view json, std::string_view key) {
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  // A missing key yields an undefined value, which passes all the tests below and ends as nothing,
  // as do arrays and objects. A JSON null gives the text null.
  const QJsonValue v =
      doc.object().value(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
  if (v.isString()) return v.toString().toStdString();
  if (v.isDouble())
    return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toStdString();
  if (v.isBool()) return v.toBool() ? "true" : "false";
  if (v.isNull()) return "null";
  return std::nullopt;
}

std::optional<std::string> watchLine(const std::string& prefix, const std::string& topic,
                                     std::string_view payload) {
  // The slash test keeps a longer name from matching: with prefix lab, the topic lab2/x/status is
  // not ours. At least one character must follow the slash.
  if (topic.size() <= prefix.size() + 1 || topic.compare(0, prefix.size(), prefix) != 0 ||
      topic[prefix.size()] != '/')
    return std::nullopt;
  std::vector<std::string> levels;
  std::size_t from = prefix.size() + 1;
  for (;;) {
    const std::size_t slash = topic.find('/', from);
    // At the last level slash is npos, and substr cuts the oversized count to the end of the
    // topic. Under prefix P, P/S/port/1 splits into S, port and 1.
    levels.push_back(topic.substr(from, slash - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  const std::string& station = levels[0];
  if (levels.size() == 2 && levels[1] == "status") {
    if (payload != kOnline && payload != kOffline) return std::nullopt;
    return station + " " + std::string(payload);
  }
  // The plain number's topic has a fourth level and the meta topic only two, so both end here and
  // a reading is not printed twice.
  if (levels.size() != 3 || (levels[1] != "port" && levels[1] != "graph")) return std::nullopt;
  std::optional<std::string> text = jsonField(payload, "text");
  if (!text) text = jsonField(payload, "value");
  if (!text) return std::nullopt;
  // A station's texts are its own; a control character (C1 as well: U+009B is a terminal's
  // escape) would reach the terminal as a command.
  QString shown =
      QString::fromStdString(station + " " + levels[1] + " " + levels[2] + ": " + *text);
  // Done on characters and not on bytes: U+009B is two bytes in UTF-8, and its second byte also
  // occurs inside ordinary letters. Line breaks are replaced too.
  for (QChar& c : shown)
    if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
  return shown.toStdString();
}

}  // namespace vq::mqtt
