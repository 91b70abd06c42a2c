#include <gtest/gtest.h>

#include <string>

#include "displays/ChartCursors.h"
#include "tests/displays/ChartFixture.h"

namespace vq::chart_test {
namespace {

// Graph 0 in volts rising by 0.25 V a sample, graph 1 in volts falling by 1 V a sample, one
// sample every 250 ms.
struct CursorFixture : ChartFixture {
  explicit CursorFixture(int32_t capacity = 2000, Language lang = Language::English)
      : ChartFixture(capacity, lang) {
    addGraph(0, 0);
    addGraph(1, 1);
    startSeries(250);
    view.setCursorsShown(true);
  }
  void rising(int n) {
    for (int i = 0; i < n; ++i) {
      sample([this](SampleRecord& r) {
        r.graphValue[0] = 0.25f * float(next);
        r.graphValid[0] = true;
        r.graphValue[1] = -float(next);
        r.graphValid[1] = true;
      });
      ++next;
    }
  }
  // The cursor lines of the last redraw: x of each vertical line in the pen.
  std::vector<int32_t> linesAt(Rgb pen) const {
    std::vector<int32_t> xs;
    for (const LineCall& l : verticals(pen)) xs.push_back(l.from.x);
    return xs;
  }
  int next = 0;
};

TEST(ChartCursors, ClickPlacesAShiftClickBAndTheTableReadsBoth) {
  CursorFixture f;
  f.rising(40);
  f.size();
  f.redraw();
  // Slot k (the start marker is slot 0) is drawn in column kLeft + k.
  EXPECT_TRUE(f.view.click({kLeft + 5, 100}, f.canvas).invalidate);
  EXPECT_TRUE(f.view.click({kLeft + 25, 100}, f.canvas, true).invalidate);
  ASSERT_TRUE(f.view.cursors()[Cursor::A]);
  ASSERT_TRUE(f.view.cursors()[Cursor::B]);
  EXPECT_EQ(f.view.cursors()[Cursor::A]->slot, 5);
  EXPECT_EQ(f.view.cursors()[Cursor::B]->slot, 25);
  f.redraw();
  EXPECT_EQ(f.linesAt(kCursorA), (std::vector<int32_t>{kLeft + 5}));
  EXPECT_EQ(f.linesAt(kCursorB), (std::vector<int32_t>{kLeft + 25}));
  // Each line has its date and time: sample 5 is 1.25 s after ten o'clock.
  std::vector<std::string> labels;
  for (const TextCall& t : f.canvas.texts())
    if (t.text.rfind("A ", 0) == 0 || t.text.rfind("B ", 0) == 0) labels.push_back(t.text);
  EXPECT_EQ(labels,
            (std::vector<std::string>{"A 01/15/03 10:00:01.250", "B 01/15/03 10:00:06.250"}));

  const std::string table = cursorTable(f.tables, f.view.cursors(), f.clock, Language::English);
  EXPECT_EQ(table,
            "A  01/15/03 10:00:01.250\n"
            "B  01/15/03 10:00:06.250\n"
            "\xCE\x94t 5.000 s\n"
            "graph              A              B          B \xE2\x88\x92 A         change/s\n"
            "g1            1.00 V         6.00 V         5.00 V         1.00 V/s\n"
            "g2           -4.00 V        -24.0 V        -20.0 V        -4.00 V/s\n");
  const std::string german = cursorTable(f.tables, f.view.cursors(), f.clock, Language::German);
  EXPECT_NE(german.find("\xCE\x94t 5,000 s\n"), std::string::npos) << german;
  EXPECT_NE(german.find("15.01.2003 10:00:01,250"), std::string::npos) << german;
  EXPECT_NE(german.find("1,00 V/s"), std::string::npos) << german;
}

TEST(ChartCursors, KeysStepOverMarkersAndStopAtTheEnds) {
  CursorFixture f;
  f.rising(3);
  f.marker(500);
  f.rising(2);  // slots 1..3, marker 4, 5..6
  f.size();
  f.redraw();
  f.view.click({kLeft + 3, 100}, f.canvas);
  EXPECT_TRUE(f.view.moveCursor(Cursor::A, +1).invalidate);
  EXPECT_EQ(f.view.cursors()[Cursor::A]->slot, 5);
  EXPECT_EQ(f.view.cursorIndex(), 5);  // the legend reads the cursor's entry
  f.view.moveCursor(Cursor::A, +1);
  f.view.moveCursor(Cursor::A, +1);
  EXPECT_EQ(f.view.cursors()[Cursor::A]->slot, 6);
  // B without a place starts at the newest entry, then goes back.
  f.view.moveCursor(Cursor::B, -1);
  EXPECT_EQ(f.view.cursors()[Cursor::B]->slot, 6);
  for (int i = 0; i < 5; ++i) f.view.moveCursor(Cursor::B, -1);
  EXPECT_EQ(f.view.cursors()[Cursor::B]->slot, 1);
  // A click on the start marker's column places nothing.
  f.view.click({kLeft, 100}, f.canvas, true);
  EXPECT_EQ(f.view.cursors()[Cursor::B]->slot, 1);
}

TEST(ChartCursors, StayOnTheirSamplesAsTheChartScrollsAndLetGoWhenTheRingMovesOn) {
  // A ring of 2000 slots and a plot of 544 columns: the live chart jumps by 57 columns.
  CursorFixture f;
  f.rising(600);
  f.size();
  f.redraw();
  const int32_t first = f.view.firstIndex();
  f.view.click({kLeft + 100, 100}, f.canvas);
  const int32_t slot = first + 100;
  ASSERT_EQ(f.view.cursors()[Cursor::A]->slot, slot);
  const float value = f.tables.ring.slot(slot).graphValue[0];

  // Live samples until the chart has jumped: the line moves left with its sample.
  f.rising(100);
  f.redraw();
  EXPECT_GT(f.view.firstIndex(), first);
  EXPECT_EQ(f.linesAt(kCursorA), (std::vector<int32_t>{kLeft + slot - f.view.firstIndex()}));
  // Sample 212 of graph 0 reads 53 V.
  EXPECT_FLOAT_EQ(value, 53.0f);
  const std::string table = cursorTable(f.tables, f.view.cursors(), f.clock, Language::English);
  EXPECT_NE(table.find("g1            53.0 V"), std::string::npos) << table;

  // Scrolled out of view: no line, the cursor kept.
  f.rising(600);
  f.redraw();
  EXPECT_TRUE(f.linesAt(kCursorA).empty());
  ASSERT_TRUE(f.view.cursors()[Cursor::A]);

  // The ring wrapped over its sample: the cursor lets go.
  f.rising(1000);
  f.redraw();
  EXPECT_FALSE(f.view.cursors()[Cursor::A]);
  EXPECT_EQ(cursorTable(f.tables, f.view.cursors(), f.clock, Language::English).substr(0, 6),
            "A  -\nB");
}

TEST(ChartCursors, TheSpanBetweenTheCursorsRunsInTimeOrderAcrossTheRingsEnd) {
  CursorFixture f;
  f.rising(2100);  // full: the oldest entry is slot 101
  f.size();
  f.redraw();
  EXPECT_EQ(cursorSpan(f.tables.ring, f.view.cursors()), (std::pair<int32_t, int32_t>{-1, -1}));
  const int32_t x = kLeft + f.view.shownCount();  // the newest entry, slot 100
  f.view.click({x, 100}, f.canvas);
  EXPECT_EQ(cursorSpan(f.tables.ring, f.view.cursors()).first, -1);  // B not placed
  f.view.click({x - 200, 100}, f.canvas, true);                      // B before A, slot 1900
  EXPECT_EQ(f.view.cursors()[Cursor::B]->slot, 1900);
  EXPECT_EQ(cursorSpan(f.tables.ring, f.view.cursors()), (std::pair<int32_t, int32_t>{1900, 101}));
}

TEST(ChartCursors, RestartLetsGoAndHiddenCursorsLeaveTheClickAsBefore) {
  CursorFixture f;
  f.rising(20);
  f.size();
  f.redraw();
  f.view.click({kLeft + 10, 100}, f.canvas);
  f.startSeries(250);  // Restart: the ring begins again
  f.rising(20);
  f.redraw();
  EXPECT_FALSE(f.view.cursors()[Cursor::A]);

  // Without the cursors shown a click is the read-out alone, drawn over the legend.
  f.view.setCursorsShown(false);
  f.canvas.clear();
  EXPECT_FALSE(f.view.click({kLeft + 10, 100}, f.canvas).invalidate);
  EXPECT_FALSE(f.view.cursors()[Cursor::A]);
  EXPECT_TRUE(f.view.cursorActive());
  f.redraw();
  EXPECT_TRUE(f.linesAt(kCursorA).empty());
}

}  // namespace
}  // namespace vq::chart_test
