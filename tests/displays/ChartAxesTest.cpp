#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "displays/ChartAxes.h"
#include "displays/ScaleMenu.h"
#include "tests/displays/ChartFixture.h"

namespace vq::chart_test {
namespace {

std::string label(double value, const ValueAxis& axis, const char* unit, Language lang) {
  char text[kAxisLabelSize];
  const int n = formatAxisLabel(text, sizeof text, value, axis, unit, lang);
  return std::string(text, n);
}

TEST(ChartAxes, RoundStepsAndTheirLabels) {
  struct StepCase {
    double raw, step;
  };
  for (const StepCase& c : {StepCase{0.2, 0.2}, StepCase{0.21, 0.5}, StepCase{347.8, 500},
                            StepCase{1, 1}, StepCase{6, 10}, StepCase{1.5e-7, 2e-7}}) {
    EXPECT_DOUBLE_EQ(roundStep(c.raw), c.step) << c.raw;
  }

  // The map of a graph whose full scale is 2 V over 368 rows.
  const ValueMap volts{184, 2000, 1000, 0};
  const ValueAxis axis = valueAxis(volts, 8, 343, 32);
  EXPECT_DOUBLE_EQ(axis.step, 0.5);
  std::vector<double> values;
  for (const AxisTick& t : axis.ticks) {
    values.push_back(t.value);
    EXPECT_EQ(t.y, volts.y(t.value));
  }
  EXPECT_EQ(values, (std::vector<double>{1.5, 1, 0.5, 0, -0.5, -1, -1.5}));

  struct LabelCase {
    double half, counts, scale;
    double value;
    const char* unit;
    Language lang;
    const char* text;
  };
  for (const LabelCase& c : {
           LabelCase{184, 2000, 1000, 1.5, "V", Language::English, "1.5 V"},
           LabelCase{184, 2000, 1000, -1.5, "V", Language::German, "-1,5 V"},
           LabelCase{184, 2000, 1000, 0, "V", Language::English, "0.0 V"},
           LabelCase{184, 2000, 1e6, 0.0015, "V", Language::English, "1.5 mV"},
           LabelCase{184, 2000, 4000, 0.4, "V", Language::English, "400 mV"},
           LabelCase{184, 2000, 1e9, 1e-6, "A", Language::English,
                     "1.0 \xB5"
                     "A"},
           LabelCase{184, 4000, 0.1, 10000, "OHM", Language::English, "10 kOHM"},
           LabelCase{184, 2000, 1, 1500,
                     "\xB0"
                     "C",
                     Language::German,
                     "1,5 k\xB0"
                     "C"},
       }) {
    const ValueAxis a = valueAxis({c.half, c.counts, c.scale, 0}, 8, 343, 32);
    ASSERT_FALSE(a.ticks.empty()) << c.text;
    EXPECT_EQ(label(c.value, a, c.unit, c.lang), c.text);
  }
  // A tick a rounding error off zero is 0, not -0.
  EXPECT_EQ(label(-1e-17, axis, "V", Language::English), "0.0 V");
  // No scale, no ticks.
  EXPECT_TRUE(valueAxis({184, 2000, 0, 0}, 8, 343, 32).ticks.empty());
  EXPECT_TRUE(valueAxis({184, 2000, 1, 0}, 343, 8, 32).ticks.empty());
}

TEST(ChartAxes, TimeStepsTicksAndLabels) {
  EXPECT_EQ(timeStep(1.0, 84), 120);
  EXPECT_EQ(timeStep(0.25, 52), 15);
  EXPECT_EQ(timeStep(0.001, 10), 1);
  EXPECT_EQ(timeStep(3600, 100), 86400);  // the largest step

  const LocalTime before{2003, 1, 15, 23, 59, 59};
  const LocalTime midnight{2003, 1, 16, 0, 0, 0};
  const LocalTime late{2003, 1, 16, 0, 0, 14};
  EXPECT_TRUE(timeTickBetween(before, midnight, 3600));
  EXPECT_TRUE(timeTickBetween(midnight, late, 1));
  EXPECT_FALSE(timeTickBetween(midnight, late, 15));
  // A gap across midnight that lands inside a step still starts a new day.
  EXPECT_TRUE(timeTickBetween(LocalTime{2003, 1, 15, 12, 0, 5}, late, 86400));

  char text[kAxisLabelSize];
  EXPECT_EQ(std::string(text, formatTimeLabel(text, sizeof text, late, 10)), "00:00:10");
  EXPECT_EQ(std::string(text, formatTimeLabel(text, sizeof text, before, 300)), "23:55");
  EXPECT_EQ(std::string(text, formatDateLabel(text, sizeof text, midnight, Language::German)),
            "16.01.2003");
  EXPECT_EQ(std::string(text, formatDateLabel(text, sizeof text, midnight, Language::English)),
            "01/16/03");
}

// Two graphs in volts: graph 0 (red) at full scale 2000 V, graph 1 (green) at 2 V.
struct AxesFixture : ChartFixture {
  AxesFixture() {
    addGraph(0, 0);
    addGraph(1, 1);
    tables.graphs[1].chartScale = 1000.0f;
    settings.axesInUnits = true;
  }
  std::vector<TextCall> textsIn(Rgb colour) const {
    std::vector<TextCall> out;
    for (const TextCall& t : canvas.texts())
      if (t.colour == colour && t.at.y < view.layout().plotHeight) out.push_back(t);
    return out;
  }
};

TEST(ChartAxes, EachGraphHasItsScaleInItsUnitAndTheLinesMeetTheLabels) {
  AxesFixture f;
  f.startSeries(1000);
  f.samples(20, [](int) { return 1.0f; });
  f.size();
  f.redraw();

  const ChartLayout& l = f.view.layout();
  EXPECT_EQ(l.plotHeight, 400 - 3 * 16);
  EXPECT_EQ(l.legendY, 400 - 16);
  EXPECT_EQ(l.leftMargin, 7 * 7 + 7);       // "-1.5 kV" and a character
  EXPECT_EQ(l.plotRight, 600 - 6 * 7 - 7);  // "-1.5 V" and a character
  EXPECT_EQ(l.columns, l.plotRight - l.leftMargin);

  ASSERT_EQ(f.view.scales().size(), 2u);
  const ChartView::GraphScale& left = f.view.scales()[0];
  const ChartView::GraphScale& right = f.view.scales()[1];
  EXPECT_EQ(left.graph, 0);
  EXPECT_EQ(right.graph, 1);
  EXPECT_EQ(right.x, l.plotRight);

  // The left scale in red, right-aligned to the plot, a grid line at each of its values.
  std::vector<std::string> leftTexts;
  for (const TextCall& t : f.textsIn(kRed)) {
    leftTexts.push_back(t.text);
    EXPECT_EQ(t.at.x + int32_t(t.text.size()) * 7, l.leftMargin - 3) << t.text;
  }
  EXPECT_EQ(leftTexts, (std::vector<std::string>{"1.5 kV", "1.0 kV", "0.5 kV", "0.0 kV", "-0.5 kV",
                                                 "-1.0 kV", "-1.5 kV"}));
  std::vector<int32_t> gridRows;
  for (const LineCall& line : f.horizontals(kGrey)) gridRows.push_back(line.from.y);
  std::vector<int32_t> tickRows;
  for (const AxisTick& t : left.axis.ticks) tickRows.push_back(t.y);
  EXPECT_EQ(gridRows, tickRows);

  // The right scale in green, in its own unit, beside the plot.
  std::vector<std::string> rightTexts;
  for (const TextCall& t : f.textsIn(kGreen)) {
    rightTexts.push_back(t.text);
    EXPECT_EQ(t.at.x, l.plotRight + 3);
  }
  EXPECT_EQ(rightTexts, (std::vector<std::string>{"1.5 V", "1.0 V", "0.5 V", "0.0 V", "-0.5 V",
                                                  "-1.0 V", "-1.5 V"}));

  // A value on a scale's label is drawn on that label's row: green's 1.0 V is where its line is.
  const auto rowOf = [](const ChartView::GraphScale& s, double value) {
    for (const AxisTick& t : s.axis.ticks)
      if (t.value == value) return t.y;
    return -1;
  };
  const std::vector<LineCall> green = f.segments(kGreen);
  ASSERT_FALSE(green.empty());
  EXPECT_EQ(green.back().to.y, rowOf(right, 1.0));
  EXPECT_EQ(f.view.valueToY(1000.0f, 0), rowOf(left, 1000.0));
}

TEST(ChartAxes, ClockTimesAtRoundMinutesAndTheDateWhereTheDayChanges) {
  AxesFixture f;
  f.clock.set(kTenOClock + 13 * 3600 + 58 * 60 + 50);  // 2003-01-15 23:58:50
  f.startSeries(1000);
  f.samples(200, [](int i) { return float(i); });
  f.size();
  f.redraw();

  const ChartLayout& l = f.view.layout();
  EXPECT_EQ(f.view.timeGridStep(), 60);
  std::vector<std::string> clock;
  for (const TextCall& t : f.textsAt(l.plotHeight)) clock.push_back(t.text);
  EXPECT_EQ(clock, (std::vector<std::string>{"23:59", "00:00", "00:01", "00:02"}));
  std::vector<std::string> dates;
  for (const TextCall& t : f.textsAt(l.plotHeight + l.textHeight)) dates.push_back(t.text);
  EXPECT_EQ(dates, (std::vector<std::string>{"01/15/03", "01/16/03"}));
  // The line of 23:59:00 is at the column of the entry ten seconds after the start.
  const std::vector<LineCall> lines = f.verticals(kGrey);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().from.x, l.leftMargin + 10);

  // Live columns draw their lines and labels as they come; a full redraw starts the dates anew.
  f.samples(49, [](int) { return 1.0f; });  // up to 00:02:59
  f.update(platform::msg::NewSample{});     // the redraw for the entries that came at once
  f.redraw();
  f.sample(1.0f);  // 00:03:00
  f.update(platform::msg::NewSample{});
  std::vector<std::string> live;
  for (const TextCall& t : f.textsAt(l.plotHeight)) live.push_back(t.text);
  EXPECT_EQ(live, (std::vector<std::string>{"00:03"}));
  EXPECT_TRUE(f.textsAt(l.plotHeight + l.textHeight).empty());  // the same day as the last label
}

TEST(ChartAxes, AClickOnARightScalePutsThatGraphOnTheLeft) {
  AxesFixture f;
  f.startSeries(1000);
  f.samples(5, [](int) { return 1.0f; });
  f.size();
  f.redraw();
  const int32_t x = f.view.scales()[1].x + 2;
  EXPECT_TRUE(f.view.click({x, 100}, f.canvas).invalidate);
  EXPECT_EQ(f.view.selectedGraph(), 1);
  f.redraw();
  EXPECT_EQ(f.view.scales()[0].graph, 1);
  EXPECT_EQ(f.textsIn(kGreen).front().text, "1.5 V");
  EXPECT_EQ(f.textsIn(kRed).front().text, "1.5 kV");
  // A deleted graph leaves the left to the first active one.
  f.tables.graphs[1].slotFree = true;
  EXPECT_EQ(f.view.selectedGraph(), 0);
  // A click beside the plot without the option selects nothing.
  f.settings.axesInUnits = false;
  f.size();
  f.redraw();
  EXPECT_FALSE(f.view.click({f.view.layout().plotRight + 2, 100}, f.canvas).invalidate);
}

TEST(ChartAxes, TheMenuSwitchesTheAxesAndOffDrawsAsWithoutThem) {
  ChartFixture plain;
  AxesFixture f;
  f.settings.axesInUnits = false;
  for (ChartFixture* c : {static_cast<ChartFixture*>(&plain), static_cast<ChartFixture*>(&f)}) {
    if (c == &plain) {
      c->addGraph(0, 0);
      c->addGraph(1, 1);
      c->tables.graphs[1].chartScale = 1000.0f;
    }
    c->startSeries(1000);
    c->samples(300, [](int i) { return float(i % 40); });
    c->size();
  }

  const auto item = [](const ChartFixture& c) {
    const std::optional<ContextMenu> menu = c.view.contextMenu();
    EXPECT_TRUE(menu.has_value());
    return menu->items.back();
  };
  EXPECT_EQ(item(f).text, "Axes in units");
  EXPECT_FALSE(item(f).checked);
  EXPECT_TRUE(f.view.command(kAxesInUnitsCommand).invalidate);
  EXPECT_TRUE(f.settings.axesInUnits);
  EXPECT_TRUE(item(f).checked);
  f.redraw();
  EXPECT_FALSE(f.view.scales().empty());
  f.view.command(kAxesInUnitsCommand);
  EXPECT_FALSE(f.settings.axesInUnits);

  f.redraw();
  plain.redraw();
  EXPECT_EQ(f.view.layout(), plain.view.layout());
  EXPECT_EQ(f.canvas.lines(), plain.canvas.lines());
  EXPECT_EQ(f.canvas.texts(), plain.canvas.texts());
  EXPECT_TRUE(f.view.scales().empty());
}

}  // namespace
}  // namespace vq::chart_test
