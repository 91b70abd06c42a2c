/*
 * Checks that the X-Y view turns ring entries into pixels, crosses, grid and legend, and that its
 * frame keeps the menus and the axis settings in step. The tests put samples into shared tables,
 * let the view draw on a recording canvas and compare the calls it made. View and frame work on
 * the fixture's own tables and settings, so a test can change a graph or an axis after
 * construction. Rescaling is requested over the message bus, and the bus in use decides whether a
 * scale then changes. The pixel numbers rest on the size given to onSize().
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/TextSizeTable.h"
#include "displays/WindowId.h"
#include "displays/XYDisplay.h"
#include "displays/XYDisplayFrame.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/RecordingCanvas.h"
#include "tests/displays/GraphViewFixture.h"

namespace vq {
namespace {

using platform::Point;
using platform::testing::LineCall;
using platform::testing::RecordingBus;
using platform::testing::RecordingCanvas;
using platform::testing::TextCall;
using namespace vq::testing;

// A bus whose automatic-scale request to the chart view runs the given step, as the chart's
// autoScale() would.
class AutoScaleBus : public platform::MessageBus {
 public:
  bool post(platform::ReceiverId, platform::Message) override { return true; }
  intptr_t send(platform::ReceiverId target, platform::Message message) override {
    // Only an Autoscale message for the chart view counts; every other message is answered with 1
    // and has no effect.
    if (target == WindowId::ChartView &&
        std::holds_alternative<platform::msg::Autoscale>(message)) {
      ++autoScales;
      // The step runs inside send(), so the sender sees the new scale as soon as the call returns.
      // Calling an empty std::function would throw, hence the test.
      if (onAutoScale) onAutoScale();
    }
    return 1;
  }
  std::function<void()> onAutoScale;
  int autoScales = 0;
};

// 501 x 401 pixels: right 500, bottom 400, plot 0..360, centre (266, 180) with a margin of 33.
class XYDisplayTest : public ::testing::Test, public GraphViewFixture {
 protected:
  XYDisplayTest() {
    addGraph(0, 0);  // X: red
    addGraph(1, 2);  // Y: blue
    view.onSize(501, 401);
  }
  // Adds an entry with both values and converts it. position() is the slot written next, so the
  // entry just added is one before it.
  CXYDisplay::PlotPoint pointOf(float x, float y) {
    addSample({{0, x}, {1, y}});
    return view.convToPoint(tables.ring.position() - 1);
  }

  AppSettings settings;  // X graph 0, Y graph 1
  RecordingBus bus;
  // Declared after settings and bus because members are built in this order and the view takes
  // both.
  CXYDisplay view{tables, settings, catalogue, bus};
  RecordingCanvas canvas;
};

TEST_F(XYDisplayTest, LayoutOfA501By401ClientArea) {
  // The plot ends at 360, with the grid labels at 360 and the legend at 380, so a line must stay
  // below 20 pixels. The loop keeps the last height that does.
  int font = 1;
  for (int h = 1; h <= 255; ++h) {
    if (textSize(h).lineHeight < 20) font = h;
  }
  const int32_t margin = 4 * textSize(font).textWidth / 10;
  // Half the plot width is (500 - 33) / 2 = 233, which added to the margin gives the centre x of
  // 266.
  EXPECT_EQ(view.layout(), (XYLayout{500, 400, font, margin, 360, (500 - margin) / 2, 180, 380}));
  EXPECT_EQ(view.font(), (platform::FontSpec{font, 400}));
  EXPECT_EQ(margin, 33);  // the text size table's rows that the cases below rely on
}

TEST_F(XYDisplayTest, GridOfATwoThousandAgainstAFourThousandCountGraph) {
  tables.graphs[1].sourceCounts = 4000;
  view.draw(canvas);

  // The X graph's 2000 counts give four steps, -2 to 2, over 467 pixels: 33 + 116.75 is cut to
  // 149. The Y graph's 4000 counts give eight steps of 360 / 8 = 45 pixels.
  std::vector<LineCall> expected;
  for (int32_t x : {33, 149, 266, 383, 500}) expected.push_back({{x, 0}, {x, 360}, kBlack});
  for (int32_t j = 0; j <= 8; ++j) expected.push_back({{33, 45 * j}, {500, 45 * j}, kBlack});
  EXPECT_EQ(canvas.lines(), expected);

  // Inner labels are centred on their line: 149 - 16 = 133 for four characters of 8 pixels, and 90
  // - 10 = 80 downwards. The outer ones are moved so that they stay inside the plot's edges, as
  // 500 - 32 = 468 does.
  const std::vector<TextCall> labels = {
      {{25, 360}, "-2,0", kBlack, {16, 400}},  {{133, 360}, "-1,0", kBlack, {16, 400}},
      {{250, 360}, " 0,0", kBlack, {16, 400}}, {{367, 360}, " 1,0", kBlack, {16, 400}},
      {{468, 360}, " 2,0", kBlack, {16, 400}}, {{0, 0}, " 4,0", kBlack, {16, 400}},
      {{0, 35}, " 3,0", kBlack, {16, 400}},    {{0, 80}, " 2,0", kBlack, {16, 400}},
      {{0, 125}, " 1,0", kBlack, {16, 400}},   {{0, 170}, " 0,0", kBlack, {16, 400}},
      {{0, 215}, "-1,0", kBlack, {16, 400}},   {{0, 260}, "-2,0", kBlack, {16, 400}},
      {{0, 305}, "-3,0", kBlack, {16, 400}},   {{0, 345}, "-4,0", kBlack, {16, 400}}};
  EXPECT_EQ(canvas.texts(), labels);
  // The chart view rescales before anything is drawn.
  EXPECT_EQ(bus.count<platform::msg::Autoscale>(WindowId::ChartView), 1);
}

TEST_F(XYDisplayTest, GraphsWithoutCountsGetOneGridStep) {
  tables.graphs[0].sourceCounts = 0;
  tables.graphs[1].sourceCounts = 0;
  view.draw(canvas);
  // One step per axis still needs its two border lines, so two vertical and two horizontal ones
  // remain; the second closes the plot at the right edge.
  EXPECT_EQ(canvas.lines().size(), 4u);
  EXPECT_EQ(canvas.lines()[1].from, (Point{500, 0}));
}

struct PointCase {
  const char* name;
  float x, y;
  Point at;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PointCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class ConvToPointTest : public XYDisplayTest, public ::testing::WithParamInterface<PointCase> {};

// Fixed scales of 1 and 2000 counts: kx = 233 / 2000, ky = 180 / 2000.
TEST_P(ConvToPointTest, MapsValuesOntoThePlotAndLimitsThemOnePixelInside) {
  // With both axes fixed, a value beyond the edge is limited without a request to the chart view,
  // which the count of 0 below confirms.
  tables.graphs[0].xyAutoScale = false;
  tables.graphs[1].xyAutoScale = false;
  const PointCase c = GetParam();
  const auto p = pointOf(c.x, c.y);
  ASSERT_TRUE(p.point);
  EXPECT_EQ(*p.point, c.at);
  EXPECT_FALSE(p.rescaled);
  EXPECT_EQ(bus.count<platform::msg::Autoscale>(WindowId::ChartView), 0);
}

// HalfTheCounts: x = 266 + 1000 * 233 / 2000 = 382.5, cut to 382, and y = 180 - 90 = 90.
// RightBeyondTheEdge would reach 615 and is held at 500 - 1 = 499.
INSTANTIATE_TEST_SUITE_P(
    Values, ConvToPointTest,
    ::testing::Values(PointCase{"ZeroAtTheCentre", 0.0f, 0.0f, {266, 180}},
                      PointCase{"HalfTheCounts", 1000.0f, 1000.0f, {382, 90}},
                      PointCase{"RightBeyondTheEdge", 3000.0f, 0.0f, {499, 180}},
                      PointCase{"LeftBeyondTheEdge", -3000.0f, 0.0f, {34, 180}},
                      PointCase{"AboveTheTop", 0.0f, 3000.0f, {266, 1}},
                      PointCase{"BelowTheBottom", 0.0f, -3000.0f, {266, 359}},
                      PointCase{"HugeValues", 1e30f, -1e30f, {34, 359}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XYDisplayTest, EntriesWithoutBothValuesOrMarkersGiveNoPoint) {
  addMarker();
  EXPECT_FALSE(view.convToPoint(tables.ring.position() - 1).point);
  addSample({{0, 1.0f}});
  EXPECT_FALSE(view.convToPoint(tables.ring.position() - 1).point);
  addSample({{1, 1.0f}});
  EXPECT_FALSE(view.convToPoint(tables.ring.position() - 1).point);
  // The few entries added here do not reach the last slot of the ring.
  EXPECT_FALSE(view.convToPoint(tables.ring.capacity() - 1).point);  // an empty slot
  // The counter-check: with both values present the same call gives a point, so the refusals above
  // come from the entries and not from the setup.
  EXPECT_TRUE(pointOf(1.0f, 1.0f).point);
}

TEST_F(XYDisplayTest, SameGraphOnBothAxesPlotsAlongTheDiagonal) {
  // The view already exists; it picks up the new axis because it reads the settings when it
  // converts.
  settings.xyGraphY = 0;
  addSample({{0, 1000.0f}});
  const auto p = view.convToPoint(tables.ring.position() - 1);
  ASSERT_TRUE(p.point);
  EXPECT_EQ(*p.point, (Point{382, 90}));
}

TEST_F(XYDisplayTest, BeyondTheEdgeOnAnAutomaticAxisRescalesAndGivesNoCross) {
  AutoScaleBus autoBus;
  // At scale 1 the value 3000 lies 349 pixels right of the centre, beyond the 233 available; at
  // 0.1 it would lie 34 pixels away. What matters here is that the scale differs after the
  // request.
  autoBus.onAutoScale = [&] { tables.graphs[0].xyScale = 0.1f; };
  CXYDisplay rescaling{tables, settings, catalogue, autoBus};
  rescaling.onSize(501, 401);
  addSample({{0, 3000.0f}, {1, 0.0f}});

  const ViewAction action = rescaling.onViewUpdate(canvas, platform::msg::NewSample{});
  // The scale changed, so crosses already on the window no longer fit it. The view therefore draws
  // nothing itself and asks for a full drawing.
  EXPECT_EQ(action, (ViewAction{1, true}));
  EXPECT_EQ(autoBus.autoScales, 1);
  EXPECT_TRUE(canvas.lines().empty());
  EXPECT_TRUE(canvas.texts().empty());
}

TEST_F(XYDisplayTest, RescaleThatChangesNothingKeepsThePointAtTheEdge) {
  // Only the X axis is automatic: a Y overflow does not ask the chart view.
  tables.graphs[1].xyAutoScale = false;
  auto p = pointOf(0.0f, 3000.0f);
  EXPECT_EQ(bus.count<platform::msg::Autoscale>(WindowId::ChartView), 0);
  ASSERT_TRUE(p.point);
  EXPECT_EQ(*p.point, (Point{266, 1}));

  // The chart view computes nothing new (the ring did not move): the cross stays at the edge
  // instead of asking for a full drawing that would ask again.
  p = pointOf(3000.0f, 0.0f);
  EXPECT_EQ(bus.count<platform::msg::Autoscale>(WindowId::ChartView), 1);
  EXPECT_FALSE(p.rescaled);
  ASSERT_TRUE(p.point);
  EXPECT_EQ(*p.point, (Point{499, 180}));

  canvas.clear();
  // The full drawing meets the same point beyond the edge and must not ask for another one, or
  // drawing would never end.
  EXPECT_EQ(view.draw(canvas), (ViewAction{1, false}));
}

TEST_F(XYDisplayTest, FullDrawingCrossesEveryPlottableEntryAndWritesTheLegend) {
  addSample({{0, 0.0f}, {1, 0.0f}});
  addMarker();
  addSample({{0, 1000.0f}, {1, 1000.0f}});
  addSample({{1, 5.0f}});  // newest: the X graph is not valid
  view.draw(canvas);

  const auto lines = canvas.lines();
  // Two graphs of 2000 counts give five vertical and five horizontal lines. Of the four entries,
  // the marker and the last sample, which lacks the X value, give no cross.
  ASSERT_EQ(lines.size(), 10u + 4u);  // grid, then two crosses
  // Each stroke starts one pixel before its point and ends two pixels after it, here around (266,
  // 180) and (382, 90).
  const std::vector<LineCall> crosses = {{{265, 179}, {268, 182}, kBlack},
                                         {{267, 179}, {264, 182}, kBlack},
                                         {{381, 89}, {384, 92}, kBlack},
                                         {{383, 89}, {380, 92}, kBlack}};
  EXPECT_EQ(std::vector<LineCall>(lines.begin() + 10, lines.end()), crosses);

  const auto texts = canvas.texts();
  ASSERT_EQ(texts.size(), 10u + 2u + 8u);  // grid labels, the two values, blanks up to x 500
  const std::string x = "X Achse =                  ";  // 14 blanks for the value, then 3
  const std::string y = "Y Achse =    5,00 V ";
  EXPECT_EQ(texts[10], (TextCall{{0, 380}, x, kRed, {16, 400}}));
  // Columns are 8 pixels wide: the X text fills 27 of them and the Y text 20, so the blanks begin
  // at column 47.
  EXPECT_EQ(texts[11], (TextCall{{8 * 27, 380}, y, kBlue, {16, 400}}));
  // Blanks of 16 pixels run from 376 to 488; the next would start at 504, beyond the right edge of
  // 500.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(texts[12 + i], (TextCall{{8 * 47 + 16 * i, 380}, "  ", kBlack, {16, 400}}));
  }
}

TEST_F(XYDisplayTest, NoLegendInAFullDrawingOfTwoEntriesButInEveryNewPoint) {
  addSample({{0, 0.0f}, {1, 0.0f}});
  view.draw(canvas);
  // Just the grid labels, without any legend.
  EXPECT_EQ(canvas.texts().size(), 10u);

  canvas.clear();
  EXPECT_EQ(view.onViewUpdate(canvas, platform::msg::NewSample{}), (ViewAction{1, false}));
  // One cross, without the grid: a new sample is drawn on top of what the window already shows.
  EXPECT_EQ(canvas.lines().size(), 2u);
  ASSERT_FALSE(canvas.texts().empty());
  EXPECT_EQ(canvas.texts()[0].text, "X Achse =    0,00 V    ");

  canvas.clear();
  addSample({{0, 1.0f}});  // no point: nothing drawn
  EXPECT_EQ(view.onViewUpdate(canvas, platform::msg::NewSample{}), (ViewAction{1, false}));
  EXPECT_TRUE(canvas.lines().empty());
  EXPECT_TRUE(canvas.texts().empty());

  // The Redraw message draws nothing by itself; it only asks for the full drawing.
  EXPECT_EQ(view.onViewUpdate(canvas, platform::msg::Redraw{}), (ViewAction{1, true}));
  EXPECT_TRUE(canvas.lines().empty());
}

TEST_F(XYDisplayTest, PrintingScalesTheLayoutToThePageAndKeepsIt) {
  EXPECT_EQ(CXYDisplay::printRequest(32841), CXYDisplay::PrintRequest::Print);
  EXPECT_EQ(CXYDisplay::printRequest(57607), CXYDisplay::PrintRequest::Print);
  EXPECT_EQ(CXYDisplay::printRequest(32840), CXYDisplay::PrintRequest::Preview);
  // 32842 is the frame's quit entry, not a print command.
  EXPECT_EQ(CXYDisplay::printRequest(32842), CXYDisplay::PrintRequest::None);

  // 5000 / 500 = 10 against 3000 / 400 = 7.5: the height limits, width 500 * 7.5.
  view.print(canvas, {0, 0, 5000, 3000});
  // 500 * 7.5 = 3750 and 400 * 7.5 = 3000; the layout holds the last pixel, one less than each.
  EXPECT_EQ(view.layout().right, 3749);
  EXPECT_EQ(view.layout().bottom, 2999);
  EXPECT_EQ(bus.count<platform::msg::Autoscale>(WindowId::ChartView), 1);
  EXPECT_FALSE(canvas.lines().empty());

  // The window keeps the page layout until its next size change.
  view.print(canvas, {0, 0, 7498, 29990});  // 2 against 10: the width limits
  // Computed from the page layout left by the first print, not from the window: 3749 * 2 - 1 =
  // 7497 and 2999 * 2 - 1 = 5997.
  EXPECT_EQ(view.layout().right, 7497);
  EXPECT_EQ(view.layout().bottom, 5997);
  view.onSize(501, 401);
  EXPECT_EQ(view.layout().right, 500);
}

class XYFrameTest : public ::testing::Test, public GraphViewFixture {
 protected:
  XYFrameTest() {
    addGraph(0, 0);
    addGraph(2, 2);
    // A graph without a colour still gets its menu entry, with empty brackets: "Kurve 6 ()".
    addGraph(5, kNoColour);
    settings.xyGraphX = 0;
    settings.xyGraphY = 2;
  }
  const MenuItem& popup(int i) const { return frame.menuBar().items[i]; }

  AppSettings settings;
  RecordingBus bus;
  CXYFDisplay frame{tables, settings, catalogue, bus};
};

TEST_F(XYFrameTest, SetupCreatesTheViewTitlesItsDocumentAndBuildsTheMenuBar) {
  EXPECT_EQ(frame.view(), nullptr);
  // Before setup() there is no view to resize, so the call reports 0; afterwards it reports 1.
  EXPECT_EQ(frame.viewResize(300, 200), 0);
  EXPECT_EQ(frame.setup(300, 200), 0);
  ASSERT_NE(frame.view(), nullptr);
  EXPECT_EQ(frame.view()->documentTitle(), "Orbanel X-Y Display");
  EXPECT_EQ(frame.viewResize(300, 200), 1);

  ASSERT_EQ(frame.menuBar().items.size(), 3u);
  const MenuItem file{"Datei",
                      0,
                      false,
                      {{"Seitenvorschau", 32840, false, {}},
                       {"Drucken", 32841, false, {}},
                       {},
                       {"Ende", 32842, false, {}}}};
  EXPECT_EQ(popup(0), file);
  // An entry's identifier is 138 plus the slot for the X axis and 146 plus the slot for the Y
  // axis, so slot 5 gives 143. Free slots are left out of the menu but keep their numbers.
  const MenuItem x{"X Achse",
                   0,
                   false,
                   {{"Kurve 1 (Rot)", 138, true, {}},
                    {"Kurve 3 (Blau)", 140, false, {}},
                    {"Kurve 6 ()", 143, false, {}}}};
  EXPECT_EQ(popup(1), x);
  EXPECT_EQ(popup(2).text, "Y Achse");
  ASSERT_EQ(popup(2).popup.size(), 3u);
  EXPECT_EQ(popup(2).popup[0], (MenuItem{"Kurve 1 (Rot)", 146, false, {}}));
  EXPECT_EQ(popup(2).popup[1], (MenuItem{"Kurve 3 (Blau)", 148, true, {}}));
}

TEST_F(XYFrameTest, AxisChoiceMovesTheCheckMarkAndRebuildsInTheCurrentLanguage) {
  frame.setup(300, 200);
  // Changing the language leaves the built menu alone; the next axis command rebuilds the axis
  // popups with the new texts.
  catalogue.applyLanguage(Language::English);
  EXPECT_EQ(frame.command(140), (CXYFDisplay::FrameAction{1, true, true, false}));
  EXPECT_EQ(settings.xyGraphX, 2);
  EXPECT_EQ(settings.xyGraphY, 2);
  EXPECT_EQ(popup(0).text, "Datei");  // the File menu stays German
  EXPECT_EQ(popup(1).text, "X Axis");
  EXPECT_EQ(popup(1).popup[0], (MenuItem{"Graph 1 (Red)", 138, false, {}}));
  EXPECT_EQ(popup(1).popup[1], (MenuItem{"Graph 3 (Blue)", 140, true, {}}));
  // Both axes on one graph: both popups check it.
  EXPECT_EQ(popup(2).text, "Y Axis");
  EXPECT_TRUE(popup(2).popup[1].checked);

  EXPECT_EQ(frame.command(146).result, 1);
  EXPECT_EQ(settings.xyGraphY, 0);
  EXPECT_TRUE(popup(2).popup[0].checked);
  EXPECT_FALSE(popup(2).popup[1].checked);
}

TEST_F(XYFrameTest, QuitClosesAndOtherCommandsPassOn) {
  frame.setup(300, 200);
  EXPECT_EQ(frame.command(32842), (CXYFDisplay::FrameAction{1, false, false, true}));
  // Printing and the scale commands are not the frame's own, so it returns the default action for
  // them.
  EXPECT_EQ(frame.command(32841), CXYFDisplay::FrameAction{});
  EXPECT_EQ(frame.command(104), CXYFDisplay::FrameAction{});
  // Two axes of eight slots give 16 identifiers, and those of free slots count as well.
  for (int id = 138; id <= 153; ++id) EXPECT_TRUE(frame.handlesCommand(id)) << id;
  EXPECT_FALSE(frame.handlesCommand(137));
  EXPECT_FALSE(frame.handlesCommand(154));
}

}  // namespace
}  // namespace vq
