#include "mqtt/MqttPayload.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/CivilDate.h"
#include "core/FormatValue.h"
#include "core/Windows1252.h"

namespace vq::mqtt {
namespace {

constexpr const char* kMeterKeys[meter::Count] = {"none",     "metrix35", "metrix375",
                                                  "metrix45", "vc506",    "gdm705"};
constexpr const char* kMeterNames[meter::Count] = {
    "", "Metrix 3 1/2", "Metrix 3 3/4", "Metrix 4 1/2", "VC 506", "GDM 705"};
constexpr const char* kColourNames[] = {"red",  "green", "blue", "yellow",
                                        "pink", "black", "cyan", "grey"};
constexpr const char* kOperators[] = {"", "+", "-", "*", "/"};

const char* operatorText(int32_t code) {
  return code > 0 && code <= op::Div ? kOperators[code] : "";
}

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
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
  return true;
}

std::string isoLocalTime(const SampleTime& time) {
  const int32_t eastMinutes = -time.tzMinutesWest;
  const int64_t local = int64_t{time.seconds} + int64_t{eastMinutes} * 60;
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
  const int32_t offset = eastMinutes < 0 ? -eastMinutes : eastMinutes;
  out.push_back(eastMinutes < 0 ? '-' : '+');
  putDigits(out, offset / 60, 2);
  out.push_back(':');
  putDigits(out, offset % 60, 2);
  return out;
}

ShownValue shownValue(float value, const GraphRecord& graph, Language lang) {
  char text[kValueTextSize];
  const int n = formatValue(text, sizeof text, value, graph, lang);
  std::string_view shown(text, static_cast<std::size_t>(n));
  while (!shown.empty() && shown.front() == ' ') shown.remove_prefix(1);
  while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
  ShownValue out;
  out.text = utf8FromWindows1252(shown);
  // The number never holds a blank; what follows the last one is the prefixed unit.
  if (const std::size_t blank = shown.rfind(' '); blank != std::string_view::npos)
    out.unit = utf8FromWindows1252(shown.substr(blank + 1));
  return out;
}

GraphRecord portDisplayRecord(const Tables& tables, int port) {
  GraphRecord record;
  record.slotFree = false;
  const PortRecord& p = tables.ports[port];
  record.displayCounts = p.countRange;
  // A graph of this port alone already has the displays' unit text (with the GDM 705's Fahrenheit,
  // which only its frame tells).
  for (const GraphRecord& g : tables.graphs) {
    if (!g.slotFree && g.source[0] == port && g.operation[0] == op::None) {
      std::memcpy(record.unitText, g.unitText, sizeof record.unitText);
      return record;
    }
  }
  unitTextOfLetter(p.unitCode[0], false, record.unitText);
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
  if (!appendShortest(out, value)) return std::nullopt;
  out += ",\"unit\":";
  appendJsonString(out, shown.unit);
  out += ",\"text\":";
  appendJsonString(out, shown.text);
  out += ",\"series\":";
  out += std::to_string(series);
  out += '}';
  return out;
}

std::string metaJson(const Tables& tables, const std::string& station, bool running,
                     int32_t updateRateMs) {
  std::string out = "{\"station\":";
  appendJsonString(out, station);
  out += ",\"running\":";
  out += running ? "true" : "false";
  out += ",\"rate_ms\":" + std::to_string(updateRateMs) + ",\"ports\":[";
  bool first = true;
  for (int p = 0; p < kPortCount; ++p) {
    const int type = tables.ports[p].meterType;
    if (type <= meter::None || type >= meter::Count) continue;
    if (!first) out += ',';
    first = false;
    out += "{\"port\":" + std::to_string(p + 1) + ",\"meter\":";
    appendJsonString(out, kMeterKeys[type]);
    out += ",\"name\":";
    appendJsonString(out, kMeterNames[type]);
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
    const int used = graph.operation[0] == op::None ? 1 : graph.operation[1] == op::None ? 2 : 3;
    for (int k = 0; k < used; ++k) {
      if (k > 0) out += ',';
      const int32_t s = graph.source[k];
      out += "{\"port\":";
      out += s >= 0 && s < kPortCount ? std::to_string(s + 1) : "null";
      if (graph.correctionOp[k] != op::None) {
        out += ",\"correction\":";
        appendJsonString(out, operatorText(graph.correctionOp[k]));
        out += ",\"by\":";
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
    char unit[sizeof graph.unitText];
    std::memcpy(unit, graph.unitText, sizeof unit);
    unit[sizeof unit - 1] = 0;
    out += ",\"unit\":";
    appendJsonString(out, utf8FromWindows1252(unit));
    out += '}';
  }
  out += "]}";
  return out;
}

std::optional<std::string> jsonField(std::string_view json, std::string_view key) {
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < json.size() &&
           (json[i] == ' ' || json[i] == '\t' || json[i] == '\n' || json[i] == '\r'))
      ++i;
  };
  // A string literal at i, unescaped into `out`; i ends after its closing quote.
  const auto readString = [&](std::string& out) {
    if (i >= json.size() || json[i] != '"') return false;
    for (++i; i < json.size(); ++i) {
      const char c = json[i];
      if (c == '"') {
        ++i;
        return true;
      }
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (++i >= json.size()) return false;
      switch (json[i]) {
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'u': {
          if (i + 4 >= json.size()) return false;
          unsigned v = 0;
          const auto [p, ec] = std::from_chars(json.data() + i + 1, json.data() + i + 5, v, 16);
          if (ec != std::errc() || p != json.data() + i + 5) return false;
          i += 4;
          if (v < 0x80) {
            out.push_back(static_cast<char>(v));
          } else if (v < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (v >> 6)));
            out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
          } else {
            out.push_back(static_cast<char>(0xE0 | (v >> 12)));
            out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
          }
          break;
        }
        default:
          out.push_back(json[i]);
          break;
      }
    }
    return false;
  };
  skipBlanks();
  if (i >= json.size() || json[i] != '{') return std::nullopt;
  ++i;
  for (;;) {
    skipBlanks();
    std::string name;
    if (!readString(name)) return std::nullopt;
    skipBlanks();
    if (i >= json.size() || json[i] != ':') return std::nullopt;
    ++i;
    skipBlanks();
    std::string value;
    if (i < json.size() && json[i] == '"') {
      if (!readString(value)) return std::nullopt;
    } else {
      // A number, true, false or null; nested values are not part of these payloads.
      while (i < json.size() && json[i] != ',' && json[i] != '}' && json[i] != ' ') {
        if (json[i] == '{' || json[i] == '[' || json[i] == '"') return std::nullopt;
        value.push_back(json[i++]);
      }
      if (value.empty()) return std::nullopt;
    }
    if (name == key) return value;
    skipBlanks();
    if (i < json.size() && json[i] == ',') {
      ++i;
      continue;
    }
    return std::nullopt;
  }
}

std::optional<std::string> watchLine(const std::string& prefix, const std::string& topic,
                                     std::string_view payload) {
  if (topic.size() <= prefix.size() + 1 || topic.compare(0, prefix.size(), prefix) != 0 ||
      topic[prefix.size()] != '/')
    return std::nullopt;
  std::vector<std::string> levels;
  std::size_t from = prefix.size() + 1;
  for (;;) {
    const std::size_t slash = topic.find('/', from);
    levels.push_back(topic.substr(from, slash - from));
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  const std::string& station = levels[0];
  if (levels.size() == 2 && levels[1] == "status") {
    if (payload != kOnline && payload != kOffline) return std::nullopt;
    return station + " " + std::string(payload);
  }
  if (levels.size() != 3 || (levels[1] != "port" && levels[1] != "graph")) return std::nullopt;
  std::optional<std::string> text = jsonField(payload, "text");
  if (!text) text = jsonField(payload, "value");
  if (!text) return std::nullopt;
  // A station's texts are its own; a control character would reach the terminal as a command.
  for (char& c : *text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return station + " " + levels[1] + " " + levels[2] + ": " + *text;
}

}  // namespace vq::mqtt
