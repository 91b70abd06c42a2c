#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/FormatValue.h"
#include "core/TextSizeTable.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RecordingCanvas.h"
#include "shell/BigTextView.h"

namespace vq {
namespace {

using platform::testing::RecordingCanvas;
using platform::testing::TextCall;

const std::string kTail(31, ' ');

// The drawn lines from the top down.
std::vector<TextCall> topDown(const RecordingCanvas& canvas) {
  std::vector<TextCall> texts = canvas.texts();
  std::stable_sort(texts.begin(), texts.end(),
                   [](const TextCall& a, const TextCall& b) { return a.at.y < b.at.y; });
  return texts;
}

class BigTextViewTest : public ::testing::Test {
 protected:
  BigTextViewTest() {
    catalogue.applyLanguage(Language::English);
    settings.showTime = false;
  }

  void activate(int slot, int32_t colour) {
    GraphRecord& g = tables.graphs[slot];
    g.slotFree = false;
    g.colour = colour;
    g.displayCounts = 2000;
    std::snprintf(g.unitText, sizeof g.unitText, "V");
  }

  // Appends a sample; slots without a value in `values` (NaN) are left without one.
  void addSample(int32_t seconds, std::vector<float> values) {
    SampleRecord& s = tables.ring.beginSample();
    s = SampleRecord{};
    s.kind = entry::Sample;
    s.time.seconds = seconds;
    for (std::size_t g = 0; g < values.size(); ++g) {
      s.graphValid[g] = !std::isnan(values[g]);
      s.graphValue[g] = s.graphValid[g] ? values[g] : 0.0f;
    }
    tables.ring.advance();
  }

  // Appends a sample and hands it to the pane as the evaluation does.
  void evaluate(BigTextView& view, int32_t seconds, std::vector<float> values) {
    addSample(seconds, std::move(values));
    RecordingCanvas scratch;
    view.viewUpdate(scratch, platform::msg::NewSample{});
  }

  std::string line(const char* label, float value, int slot) const {
    char text[kValueTextSize];
    formatValue(text, sizeof text, value, tables.graphs[slot], Language::English);
    return std::string(label) + text + kTail;
  }

  BigTextView makeView() {
    return BigTextView({tables, settings, catalogue, clock, [this] { return playback; }});
  }

  // Sizes the pane until it has the wanted lines per graph for n graphs.
  void sizeFor(BigTextView& view, int n, int perGraph) {
    for (int32_t height = 8; height < 4000; height += 3) {
      RecordingCanvas canvas;
      view.resize(canvas, 6000, height);
      if (view.lineCount() / n == perGraph) return;
    }
    FAIL() << "no height gives " << perGraph << " lines per graph";
  }

  Tables tables;
  AppSettings settings;
  Catalogue catalogue;
  platform::testing::ManualClock clock;
  bool playback = false;
};

TEST_F(BigTextViewTest, ThreeGraphsWithRoomForTwelveLinesShowMaxMinAndTheTwoNewestEach) {
  activate(0, 0);
  activate(2, 1);
  activate(5, 2);
  BigTextView view = makeView();
  sizeFor(view, 3, 4);
  evaluate(view, 1, {1.0f, NAN, 5.0f, NAN, NAN, 0.5f});
  evaluate(view, 2, {3.0f, NAN, 4.0f, NAN, NAN, 0.7f});
  evaluate(view, 3, {2.0f, NAN, 6.0f, NAN, NAN, 0.6f});

  RecordingCanvas canvas;
  view.paint(canvas);
  const std::vector<TextCall> texts = topDown(canvas);
  const std::vector<std::string> expected = {
      line("Max : ", 3.0f, 0), line("Min : ", 1.0f, 0), line("Akt : ", 2.0f, 0),
      line("Akt : ", 3.0f, 0), line("Max : ", 6.0f, 2), line("Min : ", 4.0f, 2),
      line("Akt : ", 6.0f, 2), line("Akt : ", 4.0f, 2), line("Max : ", 0.7f, 5),
      line("Min : ", 0.5f, 5), line("Akt : ", 0.6f, 5), line("Akt : ", 0.7f, 5),
  };
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(view.lineCount() + 1));
  EXPECT_EQ(view.linesPerGraph(), 4);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].at, (platform::Point{0, static_cast<int32_t>(i) * view.linePitch()})) << i;
    EXPECT_EQ(texts[i].text, i < expected.size() ? expected[i] : kTail) << i;
  }
  EXPECT_EQ(texts[0].colour, (platform::Rgb{255, 0, 0}));
  EXPECT_EQ(texts[4].colour, (platform::Rgb{0, 255, 0}));
  EXPECT_EQ(texts[11].colour, (platform::Rgb{0, 0, 255}));
  // Lines follow at the text's full height: no line's opaque background reaches into the next.
  EXPECT_EQ(view.linePitch(), RecordingCanvas::defaultMetric("X", texts[0].font).cy);
}

TEST_F(BigTextViewTest, WithFewerLinesThanGraphsEachGraphGetsOneCurrentLineAndLaterOnesFallBelow) {
  for (int g = 0; g < 8; ++g) activate(g, g);
  BigTextView view = makeView();
  RecordingCanvas sizing;
  view.resize(sizing, 6000, 50);  // the smallest font still leaves fewer than eight lines
  ASSERT_LT(view.lineCount(), 8);
  addSample(1, {1, 2, 3, 4, 5, 6, 7, 8});
  addSample(2, {1, 2, 3, 4, 5, 6, 7, 8});

  RecordingCanvas canvas;
  view.paint(canvas);
  const auto texts = topDown(canvas);
  EXPECT_LE(view.linesPerGraph(), 1);
  ASSERT_EQ(texts.size(), 8u);  // no line left to fill
  for (int g = 0; g < 8; ++g) {
    EXPECT_EQ(texts[g].text, line("Akt : ", static_cast<float>(g + 1), g));
    EXPECT_EQ(texts[g].at.y, g * view.linePitch());
  }
  EXPECT_GT(texts[7].at.y + view.linePitch(), 50);
}

TEST_F(BigTextViewTest, EqualValuesRenewTheTimesOfMaxAndMin) {
  activate(0, 0);
  BigTextView view = makeView();
  evaluate(view, 10, {2.0f});
  evaluate(view, 20, {1.0f});
  evaluate(view, 30, {2.0f});
  evaluate(view, 40, {1.0f});
  EXPECT_FLOAT_EQ(view.maxRow(0).value, 2.0f);
  EXPECT_EQ(view.maxRow(0).time.seconds, 30);
  EXPECT_FLOAT_EQ(view.minRow(0).value, 1.0f);
  EXPECT_EQ(view.minRow(0).time.seconds, 40);
  // A sample without a value of the graph changes neither, nor does a free slot collect any.
  evaluate(view, 50, {NAN, 9.0f});
  EXPECT_EQ(view.maxRow(0).time.seconds, 30);
  EXPECT_FALSE(view.maxRow(1).valid);
}

TEST_F(BigTextViewTest, TheTimeOfAValueFollowsItsLabel) {
  settings.showTime = true;
  clock.setZone(-60);  // the local time is an hour ahead of UTC
  activate(0, 5);
  BigTextView view = makeView();
  sizeFor(view, 1, 1);
  addSample(13 * 3600 + 3 * 60 + 27, {1.0f});
  addSample(13 * 3600 + 3 * 60 + 27, {1.0f});

  RecordingCanvas canvas;
  view.paint(canvas);
  ASSERT_FALSE(topDown(canvas).empty());
  EXPECT_EQ(topDown(canvas)[0].text, "Akt : 14:03:27   1.00 V " + kTail);
}

TEST_F(BigTextViewTest, AnUpdateAtTwoLinesPerGraphEndsTheMaxLineEarly) {
  activate(0, 0);
  BigTextView view = makeView();
  sizeFor(view, 1, 2);
  addSample(1, {1.0f});
  RecordingCanvas update;
  view.viewUpdate(update, platform::msg::NewSample{});
  ASSERT_GE(topDown(update).size(), 2u);
  EXPECT_EQ(topDown(update)[0].text, std::string("Max : ") + "   1.00 V " + std::string(15, ' '));
  EXPECT_EQ(topDown(update)[1].text, line("Akt : ", 1.0f, 0));

  addSample(2, {1.0f});
  RecordingCanvas repaint;
  view.paint(repaint);
  EXPECT_EQ(topDown(repaint)[0].text, line("Max : ", 1.0f, 0));
}

TEST_F(BigTextViewTest, TheWalkBackSkipsOtherSamplesWrapsAndStopsAtTheFilledEntries) {
  activate(0, 0);
  tables.ring.allocate(2000);
  BigTextView view = makeView();
  sizeFor(view, 1, 8);  // room for six current values
  // Wrap the ring: the newest sample sits in slot 1, older ones at the top of the ring.
  tables.ring.setPositionAndCount(1996, 1996);
  addSample(1, {1.0f});
  addSample(2, {NAN});
  addSample(3, {3.0f});
  addSample(4, {4.0f});
  addSample(5, {5.0f});
  addSample(6, {6.0f});
  RecordingCanvas scratch;
  view.viewUpdate(scratch, platform::msg::NewSample{});
  ASSERT_EQ(tables.ring.position(), 2);

  RecordingCanvas canvas;
  view.paint(canvas);
  const auto texts = topDown(canvas);
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(texts[2].text, line("Akt : ", 6.0f, 0));
  EXPECT_EQ(texts[3].text, line("Akt : ", 5.0f, 0));
  EXPECT_EQ(texts[5].text, line("Akt : ", 3.0f, 0));
  EXPECT_EQ(texts[6].text, line("Akt : ", 1.0f, 0));  // the sample without a value is skipped
  EXPECT_EQ(texts[7].text, kTail);                    // older slots were never filled...

  // ...and a ring with only these entries stops once it has gone over all of them.
  tables.ring.allocate(2000);
  addSample(1, {1.0f});
  addSample(2, {2.0f});
  RecordingCanvas small;
  view.paint(small);
  EXPECT_EQ(topDown(small)[2].text, line("Akt : ", 2.0f, 0));
  EXPECT_EQ(topDown(small)[3].text, line("Akt : ", 1.0f, 0));
  EXPECT_EQ(topDown(small)[4].text, kTail);
}

TEST_F(BigTextViewTest, ARepaintDuringPlaybackShowsOnlyBlanksAndAnEmptyRingNothing) {
  activate(0, 0);
  BigTextView view = makeView();
  sizeFor(view, 1, 4);
  addSample(1, {1.0f});
  RecordingCanvas empty;
  view.paint(empty);
  EXPECT_TRUE(topDown(empty).empty());

  addSample(2, {2.0f});
  playback = true;
  RecordingCanvas canvas;
  view.paint(canvas);
  const auto texts = topDown(canvas);
  ASSERT_EQ(texts.size(), static_cast<std::size_t>(view.lineCount() + 1));
  for (const TextCall& t : texts) EXPECT_EQ(t.text, std::string(37, ' '));
}

TEST_F(BigTextViewTest, TheFontFitsThreeLinesPerGraphAndTheWidthThatTheTimeNeeds) {
  activate(0, 0);
  activate(1, 1);
  BigTextView view = makeView();
  RecordingCanvas canvas;
  // Height-bound: fewer than 3·n lines would fit with one size more.
  view.resize(canvas, 6000, 600);
  const int h = view.fontHeight();
  EXPECT_GT(600 / textSize(h - 1).lineHeight, 6);
  EXPECT_LE(600 / textSize(h + 1).lineHeight, 6);
  EXPECT_EQ(canvas.state().font, (platform::FontSpec{h, 400}));

  // Width-bound: the time asks for 2.5 value widths, without it 1.5.
  view.resize(canvas, 400, 6000);
  const int withoutTime = view.fontHeight();
  settings.showTime = true;
  view.resize(canvas, 400, 6000);
  EXPECT_LT(view.fontHeight(), withoutTime);
  EXPECT_GT(400, textSize(view.fontHeight() - 1).textWidth * 2.5);

  // Never below 7, however small the pane.
  view.resize(canvas, 10, 10);
  EXPECT_EQ(view.fontHeight(), 7);
}

TEST_F(BigTextViewTest, RedrawFitsTheFontAnewAndOtherUpdatesDoNothing) {
  activate(0, 0);
  BigTextView view = makeView();
  RecordingCanvas canvas;
  view.resize(canvas, 6000, 600);
  const int oneGraph = view.fontHeight();
  for (int g = 1; g < 8; ++g) activate(g, g);

  RecordingCanvas other;
  EXPECT_FALSE(view.viewUpdate(other, platform::msg::StatusText{}).invalidate);
  EXPECT_EQ(other.calls().size(), 0u);
  EXPECT_EQ(view.fontHeight(), oneGraph);

  EXPECT_TRUE(view.viewUpdate(canvas, platform::msg::Redraw{}).invalidate);
  EXPECT_LT(view.fontHeight(), oneGraph);
}

// Lines drawn over the old layout without erasing leave the ends of longer ones standing: a graph
// deleted (or added) while samples come makes the next sample lay the pane out and draw it anew.
TEST_F(BigTextViewTest, AGraphDeletedWhileMeasuringMakesTheNextSampleRedrawThePaneWhole) {
  for (int g = 0; g < 3; ++g) activate(g, g);
  BigTextView view = makeView();
  RecordingCanvas canvas;
  view.resize(canvas, 6000, 600);
  const int threeGraphs = view.fontHeight();
  evaluate(view, 100, {1.0f, 2.0f, 3.0f});

  tables.graphs[1].slotFree = true;
  addSample(101, {1.5f, NAN, 3.5f});
  RecordingCanvas update;
  EXPECT_TRUE(view.viewUpdate(update, platform::msg::NewSample{}).invalidate);
  EXPECT_GT(view.fontHeight(), threeGraphs);
  EXPECT_EQ(view.maxRow(0).value, 1.5f) << "the sample still counts";

  RecordingCanvas repaint;
  view.paint(repaint);
  const std::vector<TextCall> lines = topDown(repaint);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().text, line("Max : ", 1.5f, 0));
  for (const TextCall& t : lines) EXPECT_EQ(t.text.find("2.0"), std::string::npos) << t.text;

  // The same graphs again: drawn over as before.
  addSample(102, {1.0f, NAN, 3.0f});
  RecordingCanvas next;
  EXPECT_FALSE(view.viewUpdate(next, platform::msg::NewSample{}).invalidate);
}

}  // namespace
}  // namespace vq
