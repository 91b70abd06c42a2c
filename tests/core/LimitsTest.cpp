/*
 * Covers limit watching from the typed limit to the logged line. LimitWatch keeps a crossed state
 * per graph and side and reports only changes of it, so samples must be checked in time order. The
 * other tests cover reading a limit such as "G1<4.5", writing it back, and the CSV line for an
 * event.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/Limits.h"
#include "platform/testing/ManualClock.h"

namespace vq {
namespace {

// Puts the value in graph 2, the graph the tests set limits for.
SampleRecord sampleOf(float value, int32_t seconds = 0, bool valid = true) {
  SampleRecord s{};
  s.kind = entry::Sample;
  s.time = SampleTime{seconds, 250, 0, 0};
  s.graphValid[2] = valid;
  s.graphValue[2] = value;
  return s;
}

// A value that wavers about a limit crosses it once and returns once it is back inside by the
// hysteresis; the low and the high limit each have their own state.
TEST(LimitWatch, CrossingsAndReturnsWithTheHysteresis) {
  LimitWatch watch;
  watch.setLimits(2, GraphLimits{5.5f, 4.5f, 0.1f});
  struct Step {
    float value;
    bool valid;
    std::vector<std::pair<bool, bool>> events;  // {high, crossed}
    bool beyond;
  };
  // With a hysteresis of 0.1 the high limit 5.5 is left again below 5.4, so 5.45 is still beyond
  // and 5.35 returns. The low limit 4.5 is left above 4.6, so 4.55 stays beyond. The jump to 6.0
  // gives two events from one sample, the high side first.
  const Step steps[] = {
      {5.0f, true, {}, false},
      {5.6f, true, {{true, true}}, true},
      {5.45f, true, {}, true},  // inside, but not by the hysteresis
      {5.7f, true, {}, true},   // still the same crossing
      {0.0f, false, {}, true},  // no value: stays beyond
      {5.35f, true, {{true, false}}, false},
      {4.49f, true, {{false, true}}, true},
      {4.55f, true, {}, true},
      {6.0f, true, {{true, true}, {false, false}}, true},  // from below the low to above the high
  };
  int k = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(k++);
    std::vector<LimitEvent> events;
    watch.check(sampleOf(step.value, k, step.valid), events);
    // Must be ASSERT: the loop below indexes step.events by the number of events received.
    ASSERT_EQ(events.size(), step.events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].graph, 2);
      EXPECT_EQ(events[i].high, step.events[i].first);
      EXPECT_EQ(events[i].crossed, step.events[i].second);
      EXPECT_EQ(events[i].value, step.value);
      EXPECT_EQ(events[i].limit, step.events[i].first ? 5.5f : 4.5f);
    }
    EXPECT_EQ(watch.beyond(2), step.beyond);
  }
  EXPECT_TRUE(watch.anyCrossed());
  watch.reset();
  EXPECT_FALSE(watch.anyCrossed());
  EXPECT_FALSE(watch.beyond(2));
}

TEST(LimitWatch, NoLimitsNoEventsAndMarkersAreNoValues) {
  LimitWatch watch;
  EXPECT_FALSE(watch.anyLimit());
  std::vector<LimitEvent> events;
  // Without a limit even 1e30 gives no event.
  watch.check(sampleOf(1e30f), events);
  watch.setLimits(2, GraphLimits{1.0f, std::nullopt, 0.0f});
  EXPECT_TRUE(watch.anyLimit());
  SampleRecord marker = sampleOf(9.0f);
  marker.kind = entry::Marker;
  watch.check(marker, events);
  // The sample is flagged valid, but NaN cannot be placed on either side of a limit and must leave
  // the state alone.
  watch.check(sampleOf(NAN), events);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(watch.anyCrossed());
}

// Graph numbers are typed from 1 to 8 and stored from 0 to 7, and the letter may be small.
// Trailing characters, non-finite numbers and numbers beyond float's range are refused.
TEST(LimitSpec, GraphSideAndNumberInEitherSeparator) {
  const auto low = parseLimitSpec("G1<4.5");
  ASSERT_TRUE(low);
  EXPECT_EQ(low->graph, 0);
  EXPECT_FALSE(low->high);
  EXPECT_EQ(low->value, 4.5f);
  const auto high = parseLimitSpec("g8>-1,25e-3");
  ASSERT_TRUE(high);
  EXPECT_EQ(high->graph, 7);
  EXPECT_TRUE(high->high);
  EXPECT_EQ(high->value, -1.25e-3f);
  for (const char* bad : {"", "G1", "G1<", "G0<1", "G9>1", "H1<1", "G1=1", "G1<4.5x", "G1<nan",
                          "G1<inf", "G1<1e99", "G12<1"})
    EXPECT_FALSE(parseLimitSpec(bad)) << bad;
  // The text is written with a point whichever separator was typed.
  EXPECT_EQ(limitText(0, false, 4.5f), "G1<4.5");
  EXPECT_EQ(limitText(7, true, -0.00125f), "G8>-0.00125");
}

TEST(LimitEvents, OneCsvLineAnEventInLocalTime) {
  platform::testing::ManualClock clock(1042624800);  // 2003-01-15 10:00:00 UTC
  clock.setZone(-60);                                // an hour east
  // The sample is one second after 10:00:00 UTC, which the zone turns into 11:00:01 local time.
  // The graph index 0 is written as 1.
  LimitEvent e{0, true, true, 5.5f, 5.62f, SampleTime{1042624801, 250, 0, 0}};
  EXPECT_EQ(limitEventLine(e, clock), "2003-01-15T11:00:01.250,1,>5.5,5.62,crossed\n");
  e.crossed = false;
  e.high = false;
  e.limit = 4.5f;
  e.value = 4.6f;
  EXPECT_EQ(limitEventLine(e, clock), "2003-01-15T11:00:01.250,1,<4.5,4.6,returned\n");
}

}  // namespace
}  // namespace vq
