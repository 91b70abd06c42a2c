/*
 * Turns the text form of a port's meter settings into a Settings value and back, and builds from
 * that value the SCPI lines to send. Parsing splits the text at commas and hands each pair to
 * applyKey, which checks and stores one value. Rules that join two keys wait until the whole text
 * has been read. Numbers go through to_chars and from_chars, so the decimal point does not depend
 * on the locale.
 */
#include "core/ScpiSettings.h"

#include <charconv>
#include <cmath>

namespace vq::scpi {

namespace {

constexpr std::string_view kStartKey = "start=";

// Gives the shortest text that reads back as the same double, at most 24 characters, so the buffer
// is large enough; 10.0 gives 10.
std::string numberText(double v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

std::optional<double> positiveNumber(std::string_view text) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars accepts inf and nan and stops at the first character it can't use, so 10V leaves
  // end short of the text and is refused.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || !(v > 0))
    return std::nullopt;
  return v;
}

bool printable(std::string_view text) {
  // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
  // unsigned they fail the second.
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// The range and resolution parameters of CONFigure, for the functions that take a range.
bool takesRange(Function f) { return f != Function::Diode && f != Function::Continuity; }

bool applyKey(std::string_view key, std::string_view value, Settings& s, std::string& error) {
  const std::string quoted = "\"" + std::string(value) + "\"";
  if (key == "function") {
    const FunctionRow* row = functionOfKey(value);
    if (row == nullptr) {
      std::string all;
      for (const FunctionRow& r : functionRows())
        all += (all.empty() ? "" : ", ") + std::string(r.key);
      error = "function needs one of " + all + ", not " + quoted;
      return false;
    }
    s.function = row->function;
  } else if (key == "range") {
    if (value == "auto") {
      // A later key overrides an earlier one, so auto must clear a range already read:
      // range=5,range=auto ends as auto range.
      s.range.reset();
    } else if (const auto v = positiveNumber(value)) {
      s.range = v;
    } else {
      error = "range needs auto or a number above 0, not " + quoted;
      return false;
    }
  } else if (key == "nplc") {
    const auto v = positiveNumber(value);
    if (!v || *v > 1000) {
      error = "nplc needs a number above 0 and up to 1000, not " + quoted;
      return false;
    }
    s.nplc = v;
  } else if (key == "trigger") {
    if (value != "read" && value != "init") {
      error = "trigger needs read or init, not " + quoted;
      return false;
    }
    s.trigger = value == "read" ? Trigger::Read : Trigger::InitFetch;
  } else {
    error = "unknown key \"" + std::string(key) + "\" (function, range, nplc, trigger, start)";
    return false;
  }
  return true;
}

}  // namespace

bool takesNplc(Function f) {
  return f == Function::VoltDc || f == Function::CurrentDc || f == Function::Resistance ||
         f == Function::FourWire || f == Function::Temperature;
}

std::string encodeSettings(const Settings& s) {
  std::string out;
  auto add = [&out](const std::string& item) { out += (out.empty() ? "" : ",") + item; };
  if (s.function != Function::VoltDc) add(std::string("function=") + functionRow(s.function).key);
  if (s.range) add("range=" + numberText(*s.range));
  if (s.nplc) add("nplc=" + numberText(*s.nplc));
  if (s.trigger == Trigger::InitFetch) add("trigger=init");
  // Must stay last, because parseSettings takes everything after start= as the command.
  if (!s.startCommand.empty()) add(std::string(kStartKey) + s.startCommand);
  return out;
}

bool parseSettings(std::string_view text, Settings& out, std::string& error) {
  Settings s;
  while (!text.empty()) {
    // Tested before looking for a comma, since the command may hold some: start=A,B gives the one
    // command A,B.
    if (text.substr(0, kStartKey.size()) == kStartKey) {
      const std::string_view command = text.substr(kStartKey.size());
      if (!printable(command) || command.size() > kMaxStartCommand) {
        error = "start needs a command of printable ASCII characters, at most " +
                std::to_string(kMaxStartCommand);
        return false;
      }
      s.startCommand = std::string(command);
      break;
    }
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // For the last item comma is npos, and npos + 1 wraps to 0, which would bring the same text
    // back for ever.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      error = "\"" + std::string(item) + "\" needs KEY=VALUE";
      return false;
    }
    if (!applyKey(item.substr(0, eq), item.substr(eq + 1), s, error)) return false;
  }
  // Checked after the loop because a function key may follow nplc or range and change whether they
  // fit.
  if (s.nplc && !takesNplc(s.function)) {
    error = std::string("nplc goes with vdc, idc, res, fres or temp, not with ") +
            functionRow(s.function).key;
    return false;
  }
  if (s.range && !takesRange(s.function)) {
    error = std::string("range does not go with ") + functionRow(s.function).key;
    return false;
  }
  out = std::move(s);
  return true;
}

std::vector<std::string> startCommands(const Settings& s) {
  const FunctionRow& f = functionRow(s.function);
  std::string configure = std::string("CONF:") + f.configure;
  if (takesRange(s.function)) configure += s.range ? " " + numberText(*s.range) : " AUTO";
  std::vector<std::string> out{configure};
  // Tested again here, since a Settings filled in without parseSettings may pair nplc with a
  // function that doesn't take it.
  if (s.nplc && takesNplc(s.function))
    out.push_back(std::string(f.configure) + ":NPLC " + numberText(*s.nplc));
  if (!s.startCommand.empty()) out.push_back(s.startCommand);
  return out;
}

std::string readingQuery(const Settings& s) {
  return s.trigger == Trigger::Read ? "READ?" : "INIT;FETC?";
}

std::optional<int32_t> rangeExponent(const Settings& s, int32_t countRange) {
  if (!s.range) return std::nullopt;
  return exponentOfRange(*s.range, countRange);
}

}  // namespace vq::scpi
