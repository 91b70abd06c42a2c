/*
 * Checks the sample ring: appending past capacity, moving the oldest marker out of the way of the
 * next write, reallocation with a fallback, and a summary compared with a slow scan of the slots.
 * A sample is written between two calls, beginSample for the slot to fill and advance to count it;
 * entry(k) then reads by age and slot(i) by storage place. The power-of-ten and unit-letter
 * lookups and the state of a new Tables are tested here as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/Tables.h"

namespace vq {
namespace {

SampleTime at(int32_t seconds) { return SampleTime{seconds, 0, 0, 0}; }

// Sets the valid flags of port 0 and graph 0 so that a marker later written over this slot has
// something to clear. The fields are filled before advance, which makes the slot an entry.
void appendSample(SampleRing& ring, int32_t seconds) {
  SampleRecord& s = ring.beginSample();
  s.kind = entry::Sample;
  s.time = at(seconds);
  s.portValid[0] = true;
  s.graphValid[0] = true;
  ring.advance();
}

// Seconds 0 to 1999 fill the ring and 2000 to 2499 overwrite slots 0 to 499. The oldest entry is
// then slot 500, so entry(k) reads slot (500 + k) % 2000 and the newest, 2499, lies in slot 499.
TEST(SampleRing, FullRingOverwritesOldestAndKeepsTimeOrder) {
  SampleRing ring;
  ASSERT_TRUE(ring.allocate(2000));
  for (int32_t i = 0; i < 2500; ++i) appendSample(ring, i);

  EXPECT_EQ(ring.count(), 2000);
  EXPECT_EQ(ring.position(), 500);
  EXPECT_EQ(ring.oldest(), 500);
  for (int32_t k = 0; k < 2000; ++k) ASSERT_EQ(ring.entry(k).time.seconds, 500 + k) << k;
  EXPECT_EQ(ring.slot(499).time.seconds, 2499);
}

// Until the ring is full the oldest entry stays at slot 0. The 2000th append brings the position
// back to 0, so the count has to tell a full ring from an empty one.
TEST(SampleRing, BeforeFullEntriesStartAtSlotZero) {
  SampleRing ring;
  ASSERT_TRUE(ring.allocate(2000));
  for (int32_t i = 0; i < 1999; ++i) appendSample(ring, i);
  EXPECT_EQ(ring.count(), 1999);
  EXPECT_EQ(ring.oldest(), 0);
  EXPECT_EQ(ring.entry(1998).time.seconds, 1998);
  appendSample(ring, 1999);
  EXPECT_EQ(ring.position(), 0);  // wrapped exactly at capacity
  EXPECT_EQ(ring.count(), 2000);
}

TEST(SampleRing, ResetLeavesOneMarkerWithInterval) {
  SampleRing ring;
  ASSERT_TRUE(ring.allocate(2000));
  for (int32_t i = 0; i < 30; ++i) appendSample(ring, i);
  ring.reset(500, at(77));

  EXPECT_EQ(ring.count(), 1);
  EXPECT_EQ(ring.position(), 1);
  const SampleRecord& m = ring.entry(0);
  EXPECT_EQ(m.kind, entry::Marker);
  EXPECT_EQ(m.time.seconds, 77);
  EXPECT_EQ(m.markerInterval(), 500);
  EXPECT_FALSE(m.portValid[0]);
  EXPECT_FALSE(m.graphValid[0]);
}

// A full ring of 4: marker, then samples, so the next write lands on the marker.
class FullRingWithMarker : public ::testing::Test {
 protected:
  // Leaves the marker of second 10 in slot 0 and the samples 11, 12 and 13 in slots 1 to 3.
  void SetUp() override {
    ASSERT_TRUE(ring.allocate(4));
    ring.appendMarker(at(10), 1000);
    for (int32_t i = 11; i < 14; ++i) appendSample(ring, i);
    ASSERT_EQ(ring.count(), 4);
    ASSERT_EQ(ring.position(), 0);
  }
  SampleRing ring;
};

// Sample 20 takes slot 0 and the marker moves to slot 1 at the cost of sample 11. By age the ring
// then holds marker 10 and samples 12, 13 and 20.
TEST_F(FullRingWithMarker, SampleMovesMarkerForward) {
  appendSample(ring, 20);

  const SampleRecord& oldest = ring.entry(0);
  EXPECT_EQ(ring.oldest(), 1);
  EXPECT_EQ(oldest.kind, entry::Marker);
  EXPECT_EQ(oldest.time.seconds, 10);
  EXPECT_EQ(oldest.markerInterval(), 1000);
  EXPECT_FALSE(oldest.portValid[0]);
  EXPECT_FALSE(oldest.graphValid[0]);
  EXPECT_EQ(ring.entry(3).kind, entry::Sample);
  EXPECT_EQ(ring.entry(3).time.seconds, 20);
}

// Samples 20, 21 and 22 push the marker through slots 1, 2 and 3. Sample 30 takes slot 3, and the
// marker goes on to slot 0, which is the oldest entry again.
TEST_F(FullRingWithMarker, MarkerMovesAcrossTheWrap) {
  // Advance until the marker sits in the last slot and is about to be overwritten.
  for (int32_t i = 20; i < 23; ++i) appendSample(ring, i);
  ASSERT_EQ(ring.position(), 3);
  ASSERT_EQ(ring.slot(3).kind, entry::Marker);
  appendSample(ring, 30);
  EXPECT_EQ(ring.slot(0).kind, entry::Marker);
  EXPECT_EQ(ring.slot(0).time.seconds, 10);
  EXPECT_EQ(ring.entry(0).kind, entry::Marker);
}

// When the slot after the write already holds a marker, the old one is dropped: moving it would
// replace the marker of second 12 and its interval of 2000.
TEST_F(FullRingWithMarker, AdjacentMarkersAreNotMoved) {
  ring.slot(1).kind = entry::Marker;
  ring.slot(1).time = at(12);
  ring.slot(1).setMarkerInterval(2000);
  appendSample(ring, 20);

  EXPECT_EQ(ring.slot(0).kind, entry::Sample);
  EXPECT_EQ(ring.slot(1).kind, entry::Marker);
  EXPECT_EQ(ring.slot(1).time.seconds, 12);
  EXPECT_EQ(ring.slot(1).markerInterval(), 2000);
}

TEST_F(FullRingWithMarker, NewMarkerAlsoPreservesTheOldOne) {
  ring.appendMarker(at(20), 500);
  EXPECT_EQ(ring.slot(0).kind, entry::Marker);
  EXPECT_EQ(ring.slot(0).markerInterval(), 500);
  EXPECT_EQ(ring.slot(1).kind, entry::Marker);
  EXPECT_EQ(ring.slot(1).markerInterval(), 1000);
}

// Below capacity a sample goes straight into its slot; a marker still applies the rule.
TEST(SampleRing, MarkerRuleBelowCapacityOnlyForMarkers) {
  struct Case {
    bool appendAMarker;
    int32_t expectedKindAfter;
  };
  for (const Case c : {Case{false, entry::Sample}, Case{true, entry::Marker}}) {
    SampleRing ring;
    ASSERT_TRUE(ring.allocate(8));
    ring.slot(2).kind = entry::Marker;  // left over from before a reset
    ring.slot(3).kind = entry::Sample;
    // With two entries the next write goes to slot 2, whose marker is outside the counted range. A
    // sample must leave slot 3 alone; an appended marker carries the stale one there.
    ring.setPositionAndCount(2, 2);
    if (c.appendAMarker)
      ring.appendMarker(at(5), 250);
    else
      appendSample(ring, 5);
    EXPECT_EQ(ring.slot(3).kind, c.expectedKindAfter) << c.appendAMarker;
    EXPECT_EQ(ring.count(), 3);
  }
}

// The hook hands out blocks full of garbage so that the ring must clear them itself.
int32_t gFailAbove = 0;
int gCalls = 0;
// The limit is a global because the function gets only the slot count. With gFailAbove at 4999 a
// request for 500000 returns null and the fallback of 2000 succeeds.
SampleRecord* failingAllocator(int32_t slots) {
  ++gCalls;
  if (slots > gFailAbove) return nullptr;
  auto* block = new (std::nothrow) SampleRecord[slots];
  if (block != nullptr) std::memset(static_cast<void*>(block), 0xA5, sizeof(SampleRecord) * slots);
  return block;
}

TEST(SampleRingAllocate, FallsBackToTheSmallestRing) {
  struct Case {
    int32_t requested;
    int32_t failAbove;
    bool ok;
    int32_t capacity;
  };
  const Case cases[] = {
      {5000, 1000000, true, 5000},  // fits
      {500000, 4999, true, 2000},   // too big: the smallest ring instead
      {0, 1000000, true, 2000},     // a ring without slots cannot wrap
      {5000, 1999, false, 0},       // not even the fallback: the caller ends the program
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.requested) + " fail above " + std::to_string(c.failAbove));
    SampleRing ring;
    gFailAbove = 1000000;
    ring.setAllocator(&failingAllocator);
    ASSERT_TRUE(ring.allocate(100));
    // The ring first gets an entry, so count and position have to return to 0 even when the second
    // allocation fails.
    appendSample(ring, 1);

    gFailAbove = c.failAbove;
    EXPECT_EQ(ring.allocate(c.requested), c.ok);
    EXPECT_EQ(ring.capacity(), c.capacity);
    EXPECT_EQ(ring.count(), 0);
    EXPECT_EQ(ring.position(), 0);
    for (int32_t i = 0; i < ring.capacity(); ++i) {
      const SampleRecord& s = ring.slot(i);
      ASSERT_EQ(s.kind, entry::Empty) << i;
      for (bool v : s.graphValid) ASSERT_FALSE(v);
      for (bool v : s.portValid) ASSERT_FALSE(v);
    }
  }
}

TEST(SampleRingAllocate, ProgramStartRingHas1600EmptySlots) {
  Tables tables;
  EXPECT_EQ(tables.ring.capacity(), 1600);
  EXPECT_EQ(tables.ring.count(), 0);
  EXPECT_EQ(tables.ring.position(), 0);
  EXPECT_EQ(tables.ring.slot(1599).kind, entry::Empty);
  for (const PortRecord& p : tables.ports) {
    EXPECT_EQ(p.meterType, meter::None);
    EXPECT_TRUE(p.modePending);
    EXPECT_TRUE(p.unitPending);
    EXPECT_FALSE(p.pollPending);
  }
  for (const GraphRecord& g : tables.graphs) EXPECT_TRUE(g.slotFree);
  EXPECT_FALSE(tables.unitsDirty);
  EXPECT_FALSE(tables.chartViewExists);
}

TEST(Pow10, EdgesAndClamps) {
  struct Case {
    int32_t e;
    float expected;
  };
  // Exponents above 20 give 1e20 and those below -26 give 1e-26. INT32_MIN cannot be negated in 32
  // bits, so the clamp has to come before such arithmetic.
  const Case cases[] = {{-3, 0.001f},        {0, 1.0f},         {20, 1e20f},   {21, 1e20f},
                        {25, 1e20f},         {-25, 1e-25f},     {-26, 1e-26f}, {-30, 1e-26f},
                        {INT32_MIN, 1e-26f}, {INT32_MAX, 1e20f}};
  for (const Case& c : cases) EXPECT_EQ(pow10f(c.e), c.expected) << c.e;
}

TEST(Pow10, EveryConstantIsTheNearestFloat) {
  for (int32_t e = -25; e <= 20; ++e) {
    const std::string text = "1e" + std::to_string(e);
    EXPECT_EQ(pow10f(e), std::strtof(text.c_str(), nullptr)) << e;
  }
}

TEST(UnitTextOfLetter, LetterTable) {
  struct Case {
    char letter;
    bool gdmFahrenheit;
    const char* text;
  };
  // The flag matters for F but not for V. The octal escape \260 ends after three digits, so the C
  // or F behind it is not swallowed as it would be in a hex escape.
  const Case cases[] = {
      {'O', false, "OHM"}, {'X', false, "Hz"},   {'C', false, "\260C"}, {'^', false, "\260C"},
      {'F', false, "F"},   {'F', true, "\260F"}, {'%', false, "%RH"},   {'R', false, "%RH"},
      {'P', false, "RPM"}, {'s', false, "psi"},  {'V', false, "V"},     {'A', false, "A"},
      {'V', true, "V"},    {0, false, ""},
  };
  for (const Case& c : cases) {
    // The fill of x holds no terminator, so the text ends only where the function writes one.
    char out[5] = {'x', 'x', 'x', 'x', 'x'};
    unitTextOfLetter(c.letter, c.gdmFahrenheit, out);
    EXPECT_STREQ(out, c.text) << static_cast<int>(c.letter);
  }
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// What the summary stands for, from the slots themselves: the largest |value| per graph over the
// entries, and the marker at or before a slot going back to the oldest entry.
void bruteLargest(const SampleRing& ring, float out[kGraphCount]) {
  for (int g = 0; g < kGraphCount; ++g) out[g] = 0.0f;
  for (int32_t k = 0; k < ring.count(); ++k) {
    const SampleRecord& r = ring.entry(k);
    for (int g = 0; g < kGraphCount; ++g) {
      if (r.graphValid[g] && std::fabs(r.graphValue[g]) > out[g])
        out[g] = std::fabs(r.graphValue[g]);
    }
  }
}

int32_t bruteMarker(const SampleRing& ring, int32_t slot) {
  // Finds the age k of the slot first, then walks back by age and not by slot number, since the
  // entries may cross the wrap. A slot without an entry gives -1, as does one with no marker at or
  // before it.
  for (int32_t k = ring.count() - 1; k >= 0; --k) {
    if (ring.indexOf(k) != slot) continue;
    for (int32_t j = k; j >= 0; --j) {
      if (ring.entry(j).kind == entry::Marker) return ring.indexOf(j);
    }
    return -1;
  }
  return -1;
}

// Of 100000 possible draws, 300 append a marker, 10 restart, 10 rewrite slots from 0 on and the
// rest append a sample. Steps of eight times the capacity give the ring room to wrap repeatedly.
TEST(SampleRingSummary, AgreesWithTheSlotsThroughAppendsWrapsMarkersAndRestarts) {
  for (int32_t capacity : {kMinCapacity, 2 * 1024 + 37}) {
    SampleRing ring;
    ASSERT_TRUE(ring.allocate(capacity));
    // A fixed seed per capacity repeats the same run, so a failing step can be reached again.
    std::mt19937 random(capacity);
    std::uniform_int_distribution<int> pick(0, 99999);
    SampleTime now{1000000000, 0, 0, 0};
    ring.reset(1000, now);
    for (int step = 0; step < 8 * capacity; ++step) {
      const int what = pick(random);
      if (what < 300) {
        ring.appendMarker(now, 500);
      } else if (what < 310) {
        ring.reset(250, now);  // a Restart: the slots behind keep their samples
      } else if (what < 320) {
        // A playback screen written slot by slot.
        const int32_t n = 1 + pick(random) % capacity;
        for (int32_t i = 0; i < n; ++i) {
          // These writes bypass beginSample and advance, so setPositionAndCount is the call after
          // which the summary has to match the new slots.
          SampleRecord& r = ring.slot(i);
          r.kind = i % 400 == 399 ? entry::Marker : entry::Sample;  // no marker at the start
          for (int g = 0; g < kGraphCount; ++g) {
            r.graphValid[g] = r.kind == entry::Sample && pick(random) % 3 != 0;
            r.graphValue[g] = static_cast<float>(pick(random) % 10000 - 5000) / 7.0f;
          }
        }
        // With n equal to capacity this gives position 0 and a full count, the same state as an
        // exact wrap.
        ring.setPositionAndCount(n % capacity, n);
      } else {
        SampleRecord& r = ring.beginSample();
        r.kind = entry::Sample;
        for (int g = 0; g < kGraphCount; ++g) {
          r.graphValid[g] = pick(random) % 4 != 0;
          // Now and then a large value, so that its slot's overwriting matters.
          r.graphValue[g] = static_cast<float>(pick(random) % 10000 - 5000) *
                            (pick(random) % 97 == 0 ? 1000.0f : 1.0f);
        }
        ring.advance();
      }
      // The slow scan visits every entry, so it runs on each 97th step and on the last four.
      if (step % 97 == 0 || step > 8 * capacity - 5) {
        float summary[kGraphCount], brute[kGraphCount];
        ring.largestGraphValues(summary);
        bruteLargest(ring, brute);
        for (int g = 0; g < kGraphCount; ++g) ASSERT_EQ(summary[g], brute[g]) << "step " << step;
        for (int32_t slot = 0; slot < capacity; slot += 1 + pick(random) % 50) {
          ASSERT_EQ(ring.markerAtOrBefore(slot), bruteMarker(ring, slot))
              << "step " << step << " slot " << slot;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vq
