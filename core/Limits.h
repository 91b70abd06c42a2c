#pragma once
// Alarm limits of the graphs: per graph a high and a low limit with a hysteresis. A value above
// the high limit (below the low one) crosses it; it returns once it is back inside by the
// hysteresis (at or below high − hysteresis, at or above low + hysteresis), so that a value
// that wavers at the limit gives one crossing, not one per sample. A graph beyond a limit stays
// beyond it while it has no value.
//
// Threads: any one thread at a time.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/SampleRing.h"
#include "core/TableSizes.h"
#include "platform/Clock.h"
#include "platform/Language.h"

namespace vq {

struct GraphLimits {
  std::optional<float> high, low;
  float hysteresis = 0.0f;  // never negative
  bool operator==(const GraphLimits&) const = default;
};

struct LimitEvent {
  int graph = 0;         // slot 0..7
  bool high = false;     // the high limit, else the low one
  bool crossed = false;  // crossed, else returned inside
  float limit = 0.0f;
  float value = 0.0f;
  SampleTime time{};
};

class LimitWatch {
 public:
  void setLimits(int graph, const GraphLimits& limits);
  const GraphLimits& limits(int graph) const { return graphs_[graph].limits; }
  bool anyLimit() const;

  // The graph values of a sample against the limits; the crossings and returns are appended in
  // graph order.
  void check(const SampleRecord& sample, std::vector<LimitEvent>& events);
  // The graph stands beyond one of its limits.
  bool beyond(int graph) const { return graphs_[graph].aboveHigh || graphs_[graph].belowLow; }
  // A limit was crossed since the watch began (or since reset()).
  bool anyCrossed() const { return anyCrossed_; }
  // Every graph back inside, no crossing seen.
  void reset();

 private:
  struct Graph {
    GraphLimits limits;
    bool aboveHigh = false;
    bool belowLow = false;
  };
  std::array<Graph, kGraphCount> graphs_{};
  bool anyCrossed_ = false;
};

// One limit as the command line gives it: "G1<4.5" (an alarm below 4.5 on graph 1, its low
// limit) or "G1>5.5" (its high limit); the number in either separator. Nothing for anything
// else.
struct LimitSpec {
  int graph = 0;  // slot 0..7
  bool high = false;
  float value = 0.0f;
};
std::optional<LimitSpec> parseLimitSpec(const std::string& text);

// "G1<4.5" / "G1>5.5" for a limit; shortest number in English.
std::string limitText(int graph, bool high, float value);

// The event log beside a recording (NAME.CMM.events): a CSV header and one line per crossing or
// return, "2003-01-15T10:00:01.250,1,>5.5,5.62,crossed", the local time of the sample.
inline constexpr const char* kLimitEventsHeader = "time,graph,limit,value,event\n";
std::string limitEventLine(const LimitEvent& event, platform::Clock& clock);

}  // namespace vq
