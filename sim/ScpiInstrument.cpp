/*
 * Answers lines of SCPI commands as a bench multimeter would, with values from a waveform and with
 * configured faults. handle splits a line at ';' and passes each unit to command, which changes a
 * setting, takes a reading or gives an answer; what it cannot accept goes into the error queue and
 * yields no answer. The counter readings_ drives both the waveform and the periodic faults, and no
 * command sets it back. Faults that concern the whole reply are applied after the last unit has
 * run.
 */
#include "sim/ScpiInstrument.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "sim/SimOptions.h"

namespace vq {

namespace {

// A 21st error replaces the newest entry with the overflow notice; the older ones stay.
constexpr std::size_t kErrorQueueSize = 20;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Gives a view into the caller's text, not a copy, so that text has to outlive the result.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Long forms to the short forms the rest of the instrument compares; a short form stays as it is.
struct Mnemonic {
  const char* longForm;
  const char* shortForm;
};
constexpr Mnemonic kMnemonics[] = {
    {"CONFIGURE", "CONF"},  {"VOLTAGE", "VOLT"},     {"CURRENT", "CURR"},
    {"RESISTANCE", "RES"},  {"FRESISTANCE", "FRES"}, {"FREQUENCY", "FREQ"},
    {"CAPACITANCE", "CAP"}, {"TEMPERATURE", "TEMP"}, {"DIODE", "DIOD"},
    {"CONTINUITY", "CONT"}, {"SYSTEM", "SYST"},      {"ERROR", "ERR"},
    {"INITIATE", "INIT"},   {"IMMEDIATE", "IMM"},    {"FETCH", "FETC"},
    {"SENSE", "SENS"},      {"NPLCYCLES", "NPLC"},
};

// "conf:voltage:dc" gives "CONF:VOLT:DC"; a leading colon and SENSe are left out.
std::string shortHeader(std::string_view header) {
  std::string h = upper(header);
  if (!h.empty() && h.front() == ':') h.erase(0, 1);
  std::string out;
  std::size_t pos = 0;
  bool first = true;
  while (pos <= h.size()) {
    const std::size_t colon = std::min(h.find(':', pos), h.size());
    std::string part = h.substr(pos, colon - pos);
    pos = colon + 1;
    for (const Mnemonic& m : kMnemonics)
      if (part == m.longForm) part = m.shortForm;
    // Just a leading SENS is dropped: SENS:VOLT:DC:NPLC becomes VOLT:DC:NPLC.
    if (first && part == "SENS") {
      first = false;
      continue;
    }
    first = false;
    if (!out.empty()) out += ':';
    out += part;
  }
  return out;
}

// The function a header names: "VOLT" and "VOLT:DC" are the same.
const scpi::FunctionRow* functionOfHeader(std::string_view header) {
  std::string h(header);
  if (h == "VOLT") h = "VOLT:DC";
  if (h == "CURR") h = "CURR:DC";
  for (const scpi::FunctionRow& row : scpi::functionRows())
    if (h == row.configure) return &row;
  return nullptr;
}

// The whole text has to be one finite number: 1E3 gives 1000, while 10V stops strtod at the V, and
// INF or an overflowing 1E999 fails isfinite. The copy supplies the terminating zero strtod needs.
std::optional<double> numberOf(std::string_view text) {
  const std::string s(trimmed(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  if (*end != 0 || !std::isfinite(d)) return std::nullopt;
  return d;
}

// The fraction of digits is cut off and two places are added: 6.5 gives 8 decimals, so 1.5 is
// written +1.50000000E+00.
std::string nr3(double value, double digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%+.*E", static_cast<int>(digits) + 2, value);
  return text;
}

}  // namespace

// Fills a fresh ScpiSimOptions and assigns it to out at the end, so a bad item leaves out
// untouched, and success sets keys that were not given to their defaults.
bool parseScpiSimOptions(const std::string& text, ScpiSimOptions& out, std::string& error) {
  const std::size_t colon = text.find(':');
  if (text.substr(0, colon) != "scpi") {
    error = "a SCPI meter is given as scpi[:key=value,...], not \"" + text + "\"";
    return false;
  }
  std::vector<std::pair<std::string, std::string>> items;
  if (colon != std::string::npos && !simoption::splitList(text.substr(colon + 1), items, error))
    return false;
  ScpiSimOptions o;
  for (const auto& [key, value] : items) {
    bool ok = true;
    int port = 0;
    if (key == "function") {
      const scpi::FunctionRow* row = scpi::functionOfKey(value);
      if (row == nullptr) {
        error =
            "\"function\" needs vdc, vac, idc, iac, res, fres, freq, cap, temp, diode or "
            "cont, not \"" +
            value + "\"";
        return false;
      }
      o.function = row->function;
    } else if (key == "value") {
      ok = simoption::parseDouble(key, value, o.wave.offset, error);
    } else if (key == "amplitude") {
      ok = simoption::parseDouble(key, value, o.wave.amplitude, error);
    } else if (key == "period") {
      ok = simoption::parseInt(key, value, 1, 1000000000, o.wave.period, error);
    } else if (key == "wave") {
      ok = simoption::parseWave(key, value, o.wave.shape, error);
    } else if (key == "idn") {
      // A line feed or ';' inside the identity would look like the end of the reply or the start
      // of another answer.
      for (char c : value) {
        if (static_cast<unsigned char>(c) < 0x20 || c == ';') {
          error = "\"idn\" takes no control characters or ';'";
          return false;
        }
      }
      // The option syntax keeps commas for itself: the answer's fields are given with '/'.
      o.identity = value;
      for (char& c : o.identity)
        if (c == '/') c = ',';
    } else if (key == "overload") {
      ok = simoption::parseInt(key, value, 0, 1000000000, o.overloadEvery, error);
    } else if (key == "delay") {
      ok = simoption::parseInt(key, value, 0, 60000, o.delayMs, error);
    } else if (key == "slow") {
      ok = simoption::parseInt(key, value, 0, 1000000000, o.slowEvery, error);
    } else if (key == "slowms") {
      ok = simoption::parseInt(key, value, 0, 60000, o.slowMs, error);
    } else if (key == "garbage") {
      ok = simoption::parseInt(key, value, 0, 1000000000, o.garbageEvery, error);
    } else if (key == "drop") {
      ok = simoption::parseInt(key, value, 0, 1000000000, o.dropAfter, error);
    } else if (key == "silent") {
      ok = simoption::parseInt(key, value, 0, 1000000000, o.silentAfter, error);
    } else if (key == "port") {
      ok = simoption::parseInt(key, value, 0, 65535, port, error);
      o.tcpPort = static_cast<uint16_t>(port);
    } else if (key == "on") {
      if (value != "tcp" && value != "pty") {
        error = "\"on\" needs tcp or pty, not \"" + value + "\"";
        return false;
      }
      o.pty = value == "pty";
    } else {
      error = "unknown option \"" + key + "\" (docs/simulator.md lists the options)";
      return false;
    }
    if (!ok) return false;
  }
  out = o;
  return true;
}

ScpiInstrument::ScpiInstrument(ScpiSimOptions options)
    : options_(std::move(options)), function_(options_.function) {}

void ScpiInstrument::pushError(int code, const char* text) {
  if (errors_.size() >= kErrorQueueSize) {
    errors_.back() = "-350,\"Queue overflow\"";
    return;
  }
  errors_.push_back(std::to_string(code) + ",\"" + text + "\"");
}

// Noise and overload advance the count as well, so each uses up its waveform value. The waveform
// is indexed from 0 and the faults count from 1: garbageEvery = 5 hits the reading where n is 4.
// Noise is tested first and wins when both fall due.
std::string ScpiInstrument::takeReading() {
  const uint64_t n = readings_++;
  if (options_.garbageEvery > 0 && (n + 1) % static_cast<uint64_t>(options_.garbageEvery) == 0) {
    std::string noise;
    // The % 255 + 1 keeps zero bytes out, and LF and ';' become '#', so that the noise stays one
    // answer on one line.
    for (int i = 0; i < 12; ++i) {
      auto b =
          static_cast<char>(simHash(options_.wave.seed, n, static_cast<uint64_t>(i)) % 255 + 1);
      if (b == '\n' || b == ';') b = '#';
      noise += b;
    }
    return noise;
  }
  if (options_.overloadEvery > 0 && (n + 1) % static_cast<uint64_t>(options_.overloadEvery) == 0)
    return nr3(scpi::kOverload, digits_);
  const double value = options_.wave.valueAt(n);
  // Up to 20 percent over range is still shown: on range 10, 11.9 is sent as a value and 12.5 as
  // overload.
  if (range_ && std::fabs(value) > 1.2 * *range_) return nr3(scpi::kOverload, digits_);
  return nr3(value, digits_);
}

void ScpiInstrument::readingFaults(Reply& reply) const {
  // takeReading has already advanced readings_, so this is the latest reading's number counted
  // from 1. With delayMs 100 and slowMs 500, a slow reading waits 600 ms.
  const uint64_t n = readings_;
  auto every = [n](int k) { return k > 0 && n % static_cast<uint64_t>(k) == 0; };
  if (options_.dropAfter > 0 && n == static_cast<uint64_t>(options_.dropAfter)) reply.drop = true;
  if (every(options_.slowEvery)) reply.delayMs += options_.slowMs;
}

// Checks everything before storing anything, so a refused command leaves the former function and
// range in force. For 10,0.001 the range becomes 10; the second parameter is validated but not
// stored, as digits_ follows NPLC. Absent parameters mean auto range.
bool ScpiInstrument::configure(std::string_view function, std::string_view parameters) {
  const scpi::FunctionRow* row = functionOfHeader(function);
  if (row == nullptr) {
    pushError(-113, "Undefined header");
    return false;
  }
  std::optional<double> range;
  const std::string_view params = trimmed(parameters);
  if (!params.empty()) {
    const std::size_t comma = params.find(',');
    const std::string first = upper(trimmed(params.substr(0, comma)));
    if (first != "AUTO" && first != "DEF" && first != "DEFAULT") {
      range = numberOf(first);
      if (!range || *range <= 0) {
        pushError(-224, "Illegal parameter value");
        return false;
      }
    }
    if (comma != std::string_view::npos) {
      const std::string second = upper(trimmed(params.substr(comma + 1)));
      if (second != "DEF" && second != "MIN" && second != "MAX" && !numberOf(second)) {
        pushError(-224, "Illegal parameter value");
        return false;
      }
    }
  }
  function_ = row->function;
  range_ = range;
  // A value taken by INITiate belongs to the former setup, so FETCh? reports -230 until the next
  // INITiate.
  fetched_.reset();
  return true;
}

// An empty result means nothing to send, for a completed setting as well as for a failed query.
// The header comes without its '?', and a known header in the wrong form, such as *RST?, falls
// through to -113.
std::optional<std::string> ScpiInstrument::command(std::string_view header,
                                                   std::string_view parameters, bool query) {
  const std::string h = shortHeader(header);
  if (h == "*IDN" && query) return options_.identity;
  if (h == "*RST" && !query) {
    // Goes back to the function from the options; the error queue and the reading count are kept.
    function_ = options_.function;
    range_.reset();
    digits_ = 6.5;
    fetched_.reset();
    return std::nullopt;
  }
  if (h == "*CLS" && !query) {
    errors_.clear();
    return std::nullopt;
  }
  if ((h == "SYST:ERR" || h == "SYST:ERR:NEXT") && query) {
    if (errors_.empty()) return std::string("+0,\"No error\"");
    std::string e = errors_.front();
    errors_.pop_front();
    return e;
  }
  if (h == "READ" && query) return takeReading();
  if ((h == "INIT" || h == "INIT:IMM") && !query) {
    fetched_ = takeReading();
    return std::nullopt;
  }
  if (h == "FETC" && query) {
    // The value is kept, so repeating FETCh? gives the same text without taking another reading.
    if (fetched_) return *fetched_;
    pushError(-230, "Data corrupt or stale");
    return std::nullopt;
  }
  if (h.starts_with("CONF:") && !query) {
    configure(std::string_view(h).substr(5), parameters);
    return std::nullopt;
  }
  if (h.ends_with(":NPLC") && !query) {
    const std::optional<double> nplc = numberOf(parameters);
    // VOLT:DC:NPLC less 5 characters is VOLT:DC. The header is judged first, so an unknown
    // function gives -113 even when the number is bad too. One digits_ serves all functions.
    if (functionOfHeader(std::string_view(h).substr(0, h.size() - 5)) == nullptr) {
      pushError(-113, "Undefined header");
    } else if (!nplc || *nplc <= 0) {
      pushError(-224, "Illegal parameter value");
    } else {
      digits_ = scpi::digitsOfNplc(*nplc);
    }
    return std::nullopt;
  }
  pushError(-113, "Undefined header");
  return std::nullopt;
}

ScpiInstrument::Reply ScpiInstrument::handle(std::string_view line) {
  Reply reply;
  reply.delayMs = options_.delayMs;
  const uint64_t before = readings_;
  std::string answers;
  std::size_t pos = 0;
  while (pos <= line.size()) {
    const std::size_t semicolon = std::min(line.find(';', pos), line.size());
    const std::string_view unit = trimmed(line.substr(pos, semicolon - pos));
    pos = semicolon + 1;
    if (unit.empty()) continue;
    std::size_t space = 0;
    while (space < unit.size() && !std::isspace(static_cast<unsigned char>(unit[space]))) ++space;
    std::string_view header = unit.substr(0, space);
    // The '?' has to touch the header: "READ ?" counts as a command with a parameter and ends in
    // -113.
    const bool query = header.ends_with('?');
    if (query) header.remove_suffix(1);
    const std::optional<std::string> answer = command(header, unit.substr(space), query);
    if (answer) {
      if (!answers.empty()) answers += ';';
      answers += *answer;
    }
  }
  // Lines that took no reading skip these faults. With silentAfter = 3, three readings are
  // answered and the reply is emptied from the fourth on, while a lone *IDN? still gets its
  // answer.
  if (readings_ != before) {
    readingFaults(reply);
    if (options_.silentAfter > 0 && readings_ > static_cast<uint64_t>(options_.silentAfter))
      answers.clear();
  }
  if (!answers.empty()) reply.answer = answers + '\n';
  return reply;
}

}  // namespace vq
