/*
 * Compares graph values with their limits and reports only changes of state, using two flags per
 * graph that remember which side it is beyond. check() needs its samples in time order, because
 * each result depends on the flags left by the one before. The remaining functions turn limits and
 * events into text, and a command-line limit back into numbers.
 */
#include "core/Limits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vq {

void LimitWatch::setLimits(int graph, const GraphLimits& limits) {
  Graph& g = graphs_[static_cast<std::size_t>(graph)];
  g.limits = limits;
  // A negative hysteresis would let a value still above the limit count as returned, giving
  // alternating events. With 0.0f as first argument, std::max also turns NaN into 0.
  g.limits.hysteresis = std::max(0.0f, limits.hysteresis);
  // check() skips a limit that is not set, so a flag left here would keep beyond() true. Changing
  // a limit to another value keeps the flag, and the next valid sample decides.
  if (!g.limits.high) g.aboveHigh = false;
  if (!g.limits.low) g.belowLow = false;
}

bool LimitWatch::anyLimit() const {
  return std::any_of(graphs_.begin(), graphs_.end(),
                     [](const Graph& g) { return g.limits.high || g.limits.low; });
}

void LimitWatch::check(const SampleRecord& sample, std::vector<LimitEvent>& events) {
  if (sample.kind != entry::Sample) return;
  for (int i = 0; i < kGraphCount; ++i) {
    Graph& g = graphs_[static_cast<std::size_t>(i)];
    if (!sample.graphValid[i]) continue;
    const float v = sample.graphValue[i];
    if (std::isnan(v)) continue;
    const auto event = [&](bool high, bool crossed, float limit) {
      events.push_back(LimitEvent{i, high, crossed, limit, v, sample.time});
      // Stays set after the value returns; only reset() clears it.
      if (crossed) anyCrossed_ = true;
    };
    if (g.limits.high) {
      const float high = *g.limits.high;
      // With high 5.5 and hysteresis 0.5, 5.6 crosses, 5.2 gives nothing and 5.0 returns. Exactly
      // 5.5 does not cross.
      if (!g.aboveHigh && v > high) {
        g.aboveHigh = true;
        event(true, true, high);
      } else if (g.aboveHigh && v <= high - g.limits.hysteresis) {
        g.aboveHigh = false;
        event(true, false, high);
      }
    }
    // Tested independently of the high limit, so a drop from above high to below low in one sample
    // gives a return and then a crossing.
    if (g.limits.low) {
      const float low = *g.limits.low;
      if (!g.belowLow && v < low) {
        g.belowLow = true;
        event(false, true, low);
      } else if (g.belowLow && v >= low + g.limits.hysteresis) {
        g.belowLow = false;
        event(false, false, low);
      }
    }
  }
}

// Clears the state but keeps the limits.
void LimitWatch::reset() {
  for (Graph& g : graphs_) g.aboveHigh = g.belowLow = false;
  anyCrossed_ = false;
}

std::optional<LimitSpec> parseLimitSpec(const std::string& text) {
  // Four characters are the least that can hold the letter, the digit, the sign and one character
  // of number.
  if (text.size() < 4 || (text[0] != 'G' && text[0] != 'g')) return std::nullopt;
  if (text[1] < '1' || text[1] > '8' || (text[2] != '<' && text[2] != '>')) return std::nullopt;
  std::string number = text.substr(3);
  std::replace(number.begin(), number.end(), ',', '.');
  // strtof alone would take "4.5x" and "nan"; the whole rest must be a finite number.
  if (number.find_first_not_of("0123456789.+-eE") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const float value = std::strtof(number.c_str(), &end);
  // The character filter still admits "1-2", where strtof stops early, and "1e99", which overflows
  // to infinity; both are refused here.
  if (end == number.c_str() || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return LimitSpec{text[1] - '1', text[2] == '>', value};
}

std::string limitText(int graph, bool high, float value) {
  char text[48];
  // Seven significant digits print 0.1f as 0.1, not as 0.100000001.
  std::snprintf(text, sizeof text, "G%d%c%.7g", graph + 1, high ? '>' : '<',
                static_cast<double>(value));
  return text;
}

std::string limitEventLine(const LimitEvent& e, platform::Clock& clock) {
  const LocalTime t = clock.toLocal(e.time.seconds);
  char line[160];
  std::snprintf(line, sizeof line, "%04d-%02d-%02dT%02d:%02d:%02d.%03d,%d,%c%.7g,%.7g,%s\n", t.year,
                t.month, t.day, t.hour, t.minute, t.second, e.time.millis % 1000, e.graph + 1,
                e.high ? '>' : '<', static_cast<double>(e.limit), static_cast<double>(e.value),
                e.crossed ? "crossed" : "returned");
  return line;
}

}  // namespace vq
