/*
 * Checks how option choices become table entries and how accepting them reaches the settings and
 * the sample ring. An OptionsModel is built from the current settings and the ring's capacity, has
 * its positions changed, and is handed to applyOptions. That call writes the settings, renews the
 * ring when the storage size differs, and posts to the bus. The ring's count and capacity and the
 * recorded posts show which of these happened.
 */
#include <gtest/gtest.h>

#include "displays/WindowId.h"
#include "platform/testing/RecordingBus.h"
#include "shell/OptionsModel.h"

namespace vq {
namespace {

using platform::testing::RecordingBus;

TEST(OptionsModel, OpensOnTheFirstEntryNotSmallerThanEachSetting) {
  struct Row {
    float zoom;
    int32_t capacity;
    int32_t traceBack;
    const char* zoomText;
    const char* capacityText;
    const char* traceBackText;
  };
  const Row rows[] = {
      {1.0f, 5000, 10, "1.0", "  5000", "10"},
      {1.2f, 2000, 12, "1.5", "  2000", "15"},       // between entries: the next larger
      {0.5f, 1000, 1, "1.0", "  2000", " 4"},        // below all: the first
      {20.0f, 1000000, 99, "12.0", "500000", "50"},  // above all: the last
      {12.0f, 500000, 50, "12.0", "500000", "50"},
  };
  for (const Row& r : rows) {
    AppSettings s;
    s.zoomFactor = r.zoom;
    s.traceBackPercent = r.traceBack;
    const OptionsModel m(s, r.capacity, Language::English);
    // Capacity and trace back are padded on the left to their widest entry, so 4 is compared as "
    // 4"; zoom is not padded, although 12.0 is longer than 1.0.
    EXPECT_EQ(m.fieldText(OptionsChoice::Zoom), r.zoomText) << r.zoom;
    EXPECT_EQ(m.fieldText(OptionsChoice::Capacity), r.capacityText) << r.capacity;
    EXPECT_EQ(m.fieldText(OptionsChoice::TraceBack), r.traceBackText) << r.traceBack;
  }
  AppSettings s;
  s.zoomFactor = 1.5f;
  EXPECT_EQ(OptionsModel(s, 5000, Language::German).fieldText(OptionsChoice::Zoom), "1,5");
}

TEST(OptionsModel, SpinPositionsStayInsideTheirTables) {
  AppSettings s;
  OptionsModel m(s, 5000, Language::English);
  m.setPosition(OptionsChoice::Capacity, 99);
  EXPECT_EQ(m.capacity(), 500000);
  m.setPosition(OptionsChoice::TraceBack, -1);
  EXPECT_EQ(m.traceBack(), 4);
  // Zoom's last entry is at position 8, so 8 is taken as it stands and 9 is held there.
  m.setPosition(OptionsChoice::Zoom, 8);
  EXPECT_FLOAT_EQ(m.zoom(), 12.0f);
  m.setPosition(OptionsChoice::Zoom, 9);
  EXPECT_FLOAT_EQ(m.zoom(), 12.0f);
}

class ApplyOptions : public ::testing::Test {
 protected:
  // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
  // does not allow. The reset and the one advance leave a count of 2.
  ApplyOptions() {
    EXPECT_TRUE(ring.allocate(5000));
    ring.reset(1000, SampleTime{});
    SampleRecord& r = ring.beginSample();
    r.kind = entry::Sample;
    ring.advance();
  }
  SampleRing ring;
  AppSettings settings;
  RecordingBus bus;
};

TEST_F(ApplyOptions, OkTakesTheShownEntriesAndRedrawsTheBigTextPane) {
  // 12 is between entries, so the model opens on 15, and accepting stores 15 even though this test
  // does not touch that field.
  settings.traceBackPercent = 12;
  settings.showTime = true;
  OptionsModel m(settings, ring.capacity(), Language::English);
  m.toggleTime();
  m.setPosition(OptionsChoice::Zoom, 3);

  EXPECT_EQ(applyOptions(m, settings, ring, bus), OptionsResult::Applied);
  EXPECT_FALSE(settings.showTime);
  EXPECT_FLOAT_EQ(settings.zoomFactor, 3.0f);
  EXPECT_EQ(settings.traceBackPercent, 15);  // what the field showed
  // The same storage size keeps the ring's contents.
  EXPECT_EQ(ring.count(), 2);
  EXPECT_EQ(settings.capacity, 5000);
  const auto posted = bus.posted(WindowId::BigTextPane);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<platform::msg::Redraw>(posted[0]));
  EXPECT_EQ(bus.records().size(), 1u);
}

TEST_F(ApplyOptions, AnotherStorageSizeRenewsAndEmptiesTheRing) {
  OptionsModel m(settings, ring.capacity(), Language::English);
  m.setPosition(OptionsChoice::Capacity, 2);
  EXPECT_EQ(applyOptions(m, settings, ring, bus), OptionsResult::RingRenewed);
  EXPECT_EQ(ring.capacity(), 10000);
  EXPECT_EQ(ring.count(), 0);
  EXPECT_EQ(settings.capacity, 10000);
}

TEST_F(ApplyOptions, AFailedAllocationFallsBackAndAFailedFallbackEndsTheProgram) {
  OptionsModel m(settings, ring.capacity(), Language::English);
  m.setPosition(OptionsChoice::Capacity, 7);
  // Memory is given for kMinCapacity slots and refused for the size at position 7, so the first
  // attempt fails and the fallback succeeds.
  ring.setAllocator([](int32_t slots) -> SampleRecord* {
    return slots == kMinCapacity ? new SampleRecord[slots] : nullptr;
  });
  EXPECT_EQ(applyOptions(m, settings, ring, bus), OptionsResult::RingRenewed);
  EXPECT_EQ(ring.capacity(), 2000);
  EXPECT_EQ(settings.capacity, 2000);

  // The model still holds position 7 while the ring now has 2000, so the second call allocates
  // again, and this time the fallback fails too.
  ring.setAllocator([](int32_t) -> SampleRecord* { return nullptr; });
  EXPECT_EQ(applyOptions(m, settings, ring, bus), OptionsResult::RingFailed);
  EXPECT_TRUE(bus.posted(WindowId::BigTextPane).size() == 1u);
}

}  // namespace
}  // namespace vq
