/*
 * Turns text such as "gdm705:function=dc,value=1.5" into a SimOptions and refuses settings the
 * chosen meter cannot show. parseSimOptions() looks up the meter type, lets splitList() cut the
 * rest into pairs and runs the setter of each key from one table; a setter judges its value alone.
 * Rules that join several keys or depend on the meter wait for validate(), after the last pair, so
 * the order of the keys does not matter. Work is done on a local copy that reaches the caller only
 * on success.
 */
#include "sim/SimOptions.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "sim/MeterTraits.h"

namespace vq {

namespace simoption {

// Reads decimal, or hexadecimal after 0x: "0x20" gives 32, while "010" gives 10 because octal is
// not used. `min` and `max` must lie within the range of int, or the final cast could change the
// number. `out` is untouched on failure.
bool parseInt(const std::string& key, const std::string& v, long min, long max, int& out,
              std::string& error) {
  const bool hex = v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X');
  errno = 0;
  char* end = nullptr;
  const long n = v.empty() ? 0 : std::strtol(v.c_str(), &end, hex ? 16 : 10);
  // The test for empty text must come first, as `end` is still null then. errno catches numbers
  // too large for long, and a character left over, as in "12ms", fails at `*end`.
  if (v.empty() || *end != '\0' || errno != 0 || n < min || n > max) {
    error = "\"" + key + "\" needs a whole number from " + std::to_string(min) + " to " +
            std::to_string(max) + ", not \"" + v + "\"";
    return false;
  }
  out = static_cast<int>(n);
  return true;
}

bool parseDouble(const std::string& key, const std::string& v, double& out, std::string& error) {
  errno = 0;
  char* end = nullptr;
  const double d = v.empty() ? 0.0 : std::strtod(v.c_str(), &end);
  // strtod() also accepts "inf" and "nan"; isfinite() refuses them. A nonzero errno refuses
  // numbers beyond the range of double, such as 1e999.
  if (v.empty() || *end != '\0' || errno != 0 || !std::isfinite(d)) {
    error = "\"" + key + "\" needs a number such as 1.5 or -2e-3, not \"" + v + "\"";
    return false;
  }
  out = d;
  return true;
}

bool parseWave(const std::string& key, const std::string& v, WaveShape& out, std::string& error) {
  static const std::map<std::string, WaveShape> shapes = {{"const", WaveShape::Constant},
                                                          {"ramp", WaveShape::Ramp},
                                                          {"sine", WaveShape::Sine},
                                                          {"noise", WaveShape::Noise}};
  const auto it = shapes.find(v);
  if (it == shapes.end()) {
    error = "\"" + key + "\" needs const, ramp, sine or noise, not \"" + v + "\"";
    return false;
  }
  out = it->second;
  return true;
}

// Appends the pairs to `items`, which may already hold some when a later item fails. A comma
// always separates, so a value cannot contain one.
bool splitList(const std::string& list, std::vector<std::pair<std::string, std::string>>& items,
               std::string& error) {
  std::set<std::string> given;
  size_t pos = 0;
  // The `<=` lets an empty list or a trailing comma yield one last empty item, which is then
  // refused: in "a=1," the second round starts at 4, the size of the text.
  while (pos <= list.size()) {
    const size_t comma = std::min(list.find(',', pos), list.size());
    const std::string item = list.substr(pos, comma - pos);
    pos = comma + 1;
    if (item.empty()) {
      error = "empty option in \"" + list + "\"";
      return false;
    }
    // Only the first '=' separates, so "a=b=c" gives key "a" and value "b=c". The value may be
    // empty; whether that is allowed is up to the key's setter.
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) {
      error = "option \"" + item + "\" needs the form key=value";
      return false;
    }
    std::string key = item.substr(0, eq);
    if (!given.insert(key).second) {
      error = "option \"" + key + "\" is given twice";
      return false;
    }
    items.emplace_back(std::move(key), item.substr(eq + 1));
  }
  return true;
}

}  // namespace simoption

namespace {

using simoption::parseDouble;
using simoption::parseInt;

// Accepts the lower-case words only, and leaves `out` alone on anything else.
bool parseFlag(const std::string& key, const std::string& v, bool& out, std::string& error) {
  if (v == "1" || v == "on" || v == "yes") {
    out = true;
  } else if (v == "0" || v == "off" || v == "no") {
    out = false;
  } else {
    error = "\"" + key + "\" needs 1 or 0, not \"" + v + "\"";
    return false;
  }
  return true;
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper() is undefined for negative values, which
  // a plain char can hold.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

using Setter = std::function<bool(const std::string& key, const std::string& v, SimOptions& o,
                                  std::string& error)>;

// Makes the setter for a plain int field: the pointer to member selects the field in whichever
// SimOptions the setter is later given, and the two limits are inclusive.
Setter intField(int SimOptions::*field, long min, long max) {
  return [=](const std::string& k, const std::string& v, SimOptions& o, std::string& e) {
    return parseInt(k, v, min, max, o.*field, e);
  };
}

// Maps each key to the setter that checks its value and stores it. The table is built on the first
// call, which the language makes safe across threads, and is constant afterwards. A new key needs
// an entry here, plus a rule in validate() if it suits only some meters or functions.
const std::map<std::string, Setter>& setters() {
  static const std::map<std::string, Setter>
      table =
          {
              {"function",
               [](const std::string&, const std::string& v, SimOptions& o, std::string&) {
                 // Function names are kept in upper case, so "dc" becomes "DC"; "blank" is the
                 // exception and is stored in lower case however it is typed. Whether the meter
                 // has the function is checked later by validate().
                 o.function = upper(v) == "BLANK" ? std::string("blank") : upper(v);
                 return true;
               }},
              {"unit",
               [](const std::string&, const std::string& v, SimOptions& o, std::string&) {
                 o.unit = v;
                 return true;
               }},
              {"prefix",
               [](const std::string& k, const std::string& v, SimOptions& o, std::string& e) {
                 if (v == "auto") {
                   // An unset prefix means auto ranging, whereas 0 fixes the range at no prefix,
                   // so the two must stay distinct.
                   o.prefix.reset();
                 } else if (v == "none") {
                   o.prefix = 0;
                 } else if (v.size() == 1 && std::strchr("MkKmunp", v[0]) != nullptr) {
                   // 'K' is folded to 'k', so validate() looks for the lower-case letter among the
                   // meter's prefixes.
                   o.prefix = v[0] == 'K' ? 'k' : v[0];
                 } else {
                   e = "\"" + k + "\" needs auto, none, M, k, m, u, n or p, not \"" + v + "\"";
                   return false;
                 }
                 return true;
               }},
              {"decimals",
               [](const std::string& k, const std::string& v, SimOptions& o, std::string& e) {
                 if (v == "auto") {
                   o.decimals.reset();
                   return true;
                 }
                 int d = 0;
                 // 0 to 4 is the widest range for any meter; validate() narrows it to the digits
                 // of the chosen one.
                 if (!parseInt(k, v, 0, 4, d, e)) return false;
                 o.decimals = d;
                 return true;
               }},
              {"finest", intField(&SimOptions::finestExponent, -12, 6)},
              {"value", [](const std::string& k, const std::string& v, SimOptions& o,
                           std::string& e) { return parseDouble(k, v, o.wave.offset, e); }},
              {"amplitude", [](const std::string& k, const std::string& v, SimOptions& o,
                               std::string& e) { return parseDouble(k, v, o.wave.amplitude, e); }},
              {"period",
               [](const std::string& k, const std::string& v, SimOptions& o, std::string& e) {
                 return parseInt(k, v, 1, 1000000000, o.wave.period, e);
               }},
              {"seed",
               [](const std::string& k, const std::string& v, SimOptions& o, std::string& e) {
                 // The seed passes through an int, so it ranges from 0 to INT_MAX although the
                 // field is wider.
                 int s = 0;
                 if (!parseInt(k, v, 0, INT_MAX, s, e)) return false;
                 o.wave.seed = static_cast<uint64_t>(s);
                 return true;
               }},
              {"wave", [](const std::string& k, const std::string& v, SimOptions& o,
                          std::string& e) { return simoption::parseWave(k, v, o.wave.shape, e); }},
              {"logic",
               [](const std::string& k, const std::string& v, SimOptions& o, std::string& e) {
                 if (v.empty()) {
                   e = "\"" + k + "\" needs a sequence of levels such as LHM";
                   return false;
                 }
                 o.logic = v;
                 return true;
               }},
              {"overload", intField(&SimOptions::overloadEvery, 0, INT_MAX)},
              {"acdc", intField(&SimOptions::acdcEvery, 0, INT_MAX)},
              {"silent_after", intField(&SimOptions::silentAfter, 0, INT_MAX)},
              {"silent_ms", intField(&SimOptions::silentMs, 0, INT_MAX)},
              {"garbage", intField(&SimOptions::garbage, 0, 4096)},
              {"garbage_every", intField(&SimOptions::garbageEvery, 1, INT_MAX)},
              {"garbage_byte", intField(&SimOptions::garbageByte, 0, 255)},
              {"split", intField(&SimOptions::splitAt, 1, 4096)},
              {"split_ms", intField(&SimOptions::splitMs, 0, 60000)},
              {"split_every", intField(&SimOptions::splitEvery, 1, INT_MAX)},
              {"shift", intField(&SimOptions::shift, -29, 4096)},
              {"shift_every", intField(&SimOptions::shiftEvery, 1, INT_MAX)},
              {"shift_byte", intField(&SimOptions::shiftByte, 0, 255)},
              {"trail", intField(&SimOptions::trail, 0, 4096)},
              {"trail_every", intField(&SimOptions::trailEvery, 1, INT_MAX)},
              {"trail_byte", intField(&SimOptions::trailByte, 0, 255)},
              {"twice_every", intField(&SimOptions::twiceEvery, 0, INT_MAX)},
              {"late_every", intField(&SimOptions::lateEvery, 0, INT_MAX)},
              {"late_ms", intField(&SimOptions::lateMs, 0, 60000)},
              {"vanish_after", intField(&SimOptions::vanishAfter, 1, INT_MAX)},
              {"reappear_ms", intField(&SimOptions::reappearMs, 0, INT_MAX)},
              {"fast", [](const std::string& k, const std::string& v, SimOptions& o,
                          std::string& e) { return parseFlag(k, v, o.fast, e); }},
              {"delay_ms", intField(&SimOptions::delayMs, 0, 60000)},
              {"interval_ms",
               [](const std::string& k, const std::string& v, SimOptions& o, std::string& e) {
                 int ms = 0;
                 if (!parseInt(k, v, 0, 60000, ms, e)) return false;
                 o.intervalMs = ms;
                 return true;
               }},
              {"nul", [](const std::string& k, const std::string& v, SimOptions& o,
                         std::string& e) { return parseFlag(k, v, o.leadingNul, e); }},
              {"status",
               [](const std::string& k, const std::string& v, SimOptions& o, std::string& e) {
                 // The size is tested first so that both characters exist. The range 0x21 to 0x7E
                 // leaves out the space and control characters.
                 if (v.size() != 2 || v[0] < 0x21 || v[0] > 0x7E || v[1] < 0x21 || v[1] > 0x7E) {
                   e = "\"" + k + "\" needs two printable characters such as AA or GA, not \"" + v +
                       "\"";
                   return false;
                 }
                 o.status0 = v[0];
                 o.status1 = v[1];
                 return true;
               }},
              {"screen_every", intField(&SimOptions::screenEvery, 0, INT_MAX)},
              {"screen",
               [](const std::string& k, const std::string& v, SimOptions& o, std::string& e) {
                 static const std::map<std::string, ScreenPattern> patterns = {
                     {"ramp", ScreenPattern::Ramp},
                     {"checker", ScreenPattern::Checker},
                     {"blank", ScreenPattern::Blank},
                     {"full", ScreenPattern::Full}};
                 const auto it = patterns.find(v);
                 if (it == patterns.end()) {
                   e = "\"" + k + "\" needs ramp, checker, blank or full, not \"" + v + "\"";
                   return false;
                 }
                 o.screen = it->second;
                 return true;
               }},
          };
  return table;
}

// Keys that validate() refuses for every type but 5. An entry must match its key in setters()
// exactly, or the check never fires.
const char* const kGdmOnly[] = {"status", "screen", "screen_every", "interval_ms"};

// Checks the resolved unit, so a default from the meter's traits passes through here as well as a
// given one. Type 4 takes a short word, the other types a single character.
bool validUnit(const MeterTraits& t, const std::string& unit, std::string& error) {
  if (t.type == 4) {
    bool ok = !unit.empty() && unit.size() <= 4;
    for (char c : unit) ok = ok && c >= 'A' && c <= 'z';
    if (!ok) {
      error = "unit \"" + unit + "\" of a VC 506 needs 1 to 4 letters such as V, Ohm or Hz";
      return false;
    }
    // A unit that starts with one of these letters could be read as a prefix plus a shorter unit;
    // millivolts are given as prefix=m,unit=V.
    if (std::strchr("MKkmun", unit[0]) != nullptr) {
      error = "unit \"" + unit + "\" starts with a prefix letter; give the prefix with prefix=";
      return false;
    }
    return true;
  }
  if (unit.size() != 1 || unit[0] < 0x21 || unit[0] > 0x7E) {
    error = std::string("unit \"") + unit + "\" of a " + t.displayName +
            " needs one printable letter such as V, O or A";
    return false;
  }
  return true;
}

// Checks the settings against the meter and against each other. o.meterType must be a known type,
// since the traits pointer is dereferenced untested; parseSimOptions() takes it from the traits
// themselves. `given` holds the keys that were typed.
bool validate(const SimOptions& o, const std::map<std::string, std::string>& given,
              std::string& error) {
  const MeterTraits& t = *meterTraits(o.meterType);
  if (t.type != 5) {
    for (const char* key : kGdmOnly) {
      // Looks at the typed keys, not the values: a key that repeats its default, such as
      // screen_every=0, is refused too, which the field alone could not reveal.
      if (given.count(key) != 0) {
        error = std::string("\"") + key + "\" is only for the GDM 705";
        return false;
      }
    }
  }
  if (t.type != 4 && given.count("nul") != 0) {
    error = "\"nul\" is only for the VC 506";
    return false;
  }
  // The resolved name, so a default function is held to the same rules as a typed one.
  const std::string fn = o.functionName();
  if (t.function(fn) == nullptr) {
    error = "function \"" + fn + "\" is not shown by the " + t.displayName + " (choose one of " +
            t.functionList() + ")";
    return false;
  }
  // Logic levels and function LO go together: each level must be one the meter shows, and levels
  // with another function are refused. With logic=LHM and no function the name already resolves to
  // LO, so that text arrives in the first branch.
  if (fn == "LO") {
    for (char c : o.logic) {
      if (std::strchr(t.logicLevels, c) == nullptr) {
        error = std::string("logic level '") + c + "' is not shown by the " + t.displayName +
                " (levels " + t.logicLevels + ")";
        return false;
      }
    }
  } else if (!o.logic.empty()) {
    error = "\"logic\" needs function LO, not " + fn;
    return false;
  }
  // Function LO skips the unit check.
  if (fn != "LO" && !validUnit(t, o.unitName(), error)) return false;
  // An unset prefix and 0 (none) pass for every meter; only a letter is looked up.
  if (o.prefix && *o.prefix != 0 && std::strchr(t.prefixes, *o.prefix) == nullptr) {
    error = std::string("prefix ") + *o.prefix + " is not shown by the " + t.displayName +
            " (prefixes " + t.prefixes + ")";
    return false;
  }
  // The decimals must stay below the number of digits: a meter with 4 digits takes 0 to 3.
  if (o.decimals && *o.decimals >= t.digits) {
    error = std::string("decimals ") + std::to_string(*o.decimals) + " do not fit the " +
            t.displayName + "'s " + std::to_string(t.digits) + " digits";
    return false;
  }
  if (o.acdcEvery > 0 && fn != "AC" && fn != "DC") {
    error = "\"acdc\" needs function AC or DC, not " + fn;
    return false;
  }
  return true;
}

}  // namespace

// A typed function wins, then levels given in `logic` imply LO, and otherwise the meter's first
// function applies. "DC" is the fallback for a meterType without traits.
std::string SimOptions::functionName() const {
  if (!function.empty()) return function;
  if (!logic.empty()) return "LO";
  const MeterTraits* t = meterTraits(meterType);
  return t != nullptr ? t->functions.front().name : "DC";
}

std::string SimOptions::unitName() const {
  if (!unit.empty()) return unit;
  const MeterTraits* t = meterTraits(meterType);
  // The usual unit hangs on the resolved function, so changing `function` or `logic` can change
  // the unit as long as `unit` is empty. "V" covers an unknown meter or function.
  const SimFunction* f = t != nullptr ? t->function(functionName()) : nullptr;
  return f != nullptr ? f->defaultUnit : "V";
}

// The type is everything before the first colon, or the whole text without one. "gdm705" alone is
// valid and keeps the defaults, but "gdm705:" is refused, because splitList() sees an empty item.
bool parseSimOptions(const std::string& text, SimOptions& out, std::string& error) {
  const size_t colon = text.find(':');
  const std::string type = text.substr(0, colon);
  const MeterTraits* traits = meterTraits(type);
  if (traits == nullptr) {
    error = "unknown meter type \"" + type +
            "\" (choose metrix35, metrix375, metrix45, vc506, gdm705 or 1 to 5)";
    return false;
  }
  SimOptions o;
  o.meterType = traits->type;
  std::map<std::string, std::string> given;
  std::vector<std::pair<std::string, std::string>> items;
  if (colon != std::string::npos && !simoption::splitList(text.substr(colon + 1), items, error))
    return false;
  for (const auto& [key, value] : items) {
    const auto it = setters().find(key);
    if (it == setters().end()) {
      error = "unknown option \"" + key + "\" (docs/simulator.md lists the options)";
      return false;
    }
    // Remembered for validate(), which has to know which keys were typed.
    given.emplace(key, value);
    if (!it->second(key, value, o, error)) return false;
  }
  // Needs the final function, so it waits until all keys are applied: function=LO without levels
  // shows "L".
  if (o.functionName() == "LO" && o.logic.empty()) o.logic = "L";
  if (!validate(o, given, error)) return false;
  out = o;
  return true;
}

}  // namespace vq
