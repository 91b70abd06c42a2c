#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScrollBar>
#include <set>

#include "WidgetTestSupport.h"
#include "displays/WindowId.h"
#include "displays/qt/ChartWidget.h"
#include "platform/MessageQueue.h"
#include "tests/displays/ChartFixture.h"

namespace vq::widget_test {
namespace {

using chart_test::ChartFixture;
using chart_test::kBlue;
using chart_test::kGrey;
using chart_test::kRed;
using platform::Rgb;
using platform::testing::RecordingCanvas;

constexpr Rgb kWhite{255, 255, 255};

// A chart pane of a 600 x 400 client area (the scroll bar below it) with a red and a blue graph.
struct ChartWidgetTest : QtAppTest {
  ChartWidgetTest() {
    f.addGraph(0, 0);
    f.addGraph(1, 2);
    f.startSeries(1000);
    widget.setMinimisedQuery([] { return false; });
    widget.show();
    widget.resize(600, 400 + widget.horizontalBar().sizeHint().height());
    QApplication::processEvents();
  }
  void fill(int n, float red, float blue) {
    for (int i = 0; i < n; ++i) {
      f.sample([&](SampleRecord& r) {
        r.graphValue[0] = red;
        r.graphValid[0] = true;
        r.graphValue[1] = blue;
        r.graphValid[1] = true;
      });
    }
  }
  QImage shown() { return widget.surface().grab().toImage(); }

  ChartFixture f;
  ChartWidget widget{ChartViewLinks{f.tables, f.settings, f.catalogue, f.axis, f.playback,
                                    f.chartHeld, f.graphicsMode, f.screen, f.ui, f.clock}};
};

TEST_F(ChartWidgetTest, ShowsTheFullRedrawWhereTheRecordedCallsPutIt) {
  ASSERT_EQ(widget.surface().size(), QSize(600, 400));
  fill(150, 500, -700);
  widget.invalidate();
  RecordingCanvas recorded;
  recorded.setMetric(realMetric);
  widget.view().draw(recorded);
  const QImage image = shown();

  const ChartLayout& l = widget.view().layout();
  EXPECT_EQ(l.clientWidth, 600);
  EXPECT_EQ(f.settings.chartPaneWidth, 600);
  // Columns of the time grid, drawn over the graphs.
  std::set<int32_t> timeLines;
  for (const auto& line : recorded.linesWithPen(kGrey))
    if (line.from.x == line.to.x) timeLines.insert(line.from.x);
  ASSERT_FALSE(timeLines.empty());
  const auto timeLine = [&](int32_t x) { return timeLines.count(x) > 0; };
  int gridLines = 0, redSegments = 0, blueSegments = 0;
  for (const auto& line : recorded.lines()) {
    if (line.from == line.to) continue;
    if (line.pen == kGrey && line.from.y == line.to.y) {
      ++gridLines;
      EXPECT_EQ(pixelAt(image, line.from.x + 3, line.from.y), kGrey);
    } else if (line.pen == kRed && line.from.y == line.to.y) {
      ++redSegments;
      if (!timeLine(line.from.x)) {
        EXPECT_EQ(pixelAt(image, line.from.x, line.from.y), kRed);
      }
    } else if (line.pen == kBlue && line.from.y == line.to.y) {
      ++blueSegments;
      if (!timeLine(line.from.x)) {
        EXPECT_EQ(pixelAt(image, line.from.x, line.from.y), kBlue);
      }
    }
  }
  EXPECT_EQ(gridLines, 3);
  EXPECT_GT(redSegments, 100);
  EXPECT_GT(blueSegments, 100);
  // The grid labels on both sides, in black on white.
  int labels = 0;
  for (const auto& text : recorded.texts()) {
    const platform::Size box = realMetric(text.text, text.font);
    EXPECT_GT(countColour(image, QRect(text.at.x, text.at.y, box.cx, box.cy), {0, 0, 0}), 3)
        << text.text;
    ++labels;
  }
  EXPECT_GT(labels, 6);  // six grid labels and the clock labels
  EXPECT_EQ(pixelAt(image, l.leftMargin + 40, 30), kWhite);
}

TEST_F(ChartWidgetTest, ANewSampleFromTheBusDrawsOneColumnAndItsLegendOnly) {
  platform::MessageQueue queue;
  queue.registerWindow(WindowId::ChartView, &widget);
  fill(40, 500, -700);
  widget.invalidate();
  const QImage before = widget.surface().image().copy();
  const int redraws = widget.surface().redraws();
  const int32_t x = widget.view().nextX();

  fill(1, 1000, -700);
  queue.post(WindowId::ChartView, platform::msg::NewSample{});
  EXPECT_EQ(queue.dispatchPending(), 1);
  const QImage after = widget.surface().image();

  EXPECT_EQ(widget.surface().redraws(), redraws);
  EXPECT_EQ(widget.view().nextX(), x + 1);
  const QRect changed = changedArea(before, after);
  const QRect damage = widget.surface().lastDamage();
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_TRUE(damage.contains(changed));
  // The new column: the red line climbs from 500 to 1000 between x - 1 and x; nothing else in
  // the plot changes.
  const int32_t plotHeight = widget.view().layout().plotHeight;
  const int climb = chart_test::yOf(500) - chart_test::yOf(1000);
  EXPECT_NEAR(countColour(after, QRect(x - 1, 0, 2, plotHeight), kRed), climb, 2);
  const QRect plot(0, 0, 600, plotHeight);
  const QRect inPlot = changedArea(before.copy(plot), after.copy(plot));
  EXPECT_GE(inPlot.left(), x - 1);
  EXPECT_LE(inPlot.right(), x);
  // The live legend below the plot in both colours.
  const QRect legend(0, widget.view().layout().legendY, 600, widget.view().layout().textHeight);
  EXPECT_GT(countColour(after, legend, kRed), 10);
  EXPECT_GT(countColour(after, legend, kBlue), 10);
  EXPECT_EQ(f.ui.statusText(3).empty(), false);
  queue.unregisterWindow(WindowId::ChartView);
}

TEST_F(ChartWidgetTest, AClickReadsOutItsColumnAndADoubleClickEndsIt) {
  fill(100, 500, -700);
  fill(1, 1500, 200);  // slot 101
  fill(20, 500, -700);
  shown();
  const ChartLayout& l = widget.view().layout();
  const QRect legend(0, l.legendY, 600, l.textHeight);
  EXPECT_EQ(countColour(shown(), legend, kRed), 0);

  const QPoint at(l.leftMargin + 101, 50);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget.surface().mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&widget.surface(), &press);
  EXPECT_TRUE(widget.view().cursorActive());
  EXPECT_EQ(widget.view().cursorIndex(), 101);
  EXPECT_TRUE(legend.adjusted(-1, -1, 1, 1).contains(widget.surface().lastDamage()));
  const QImage readOut = shown();
  EXPECT_GT(countColour(readOut, legend, kRed), 10);
  EXPECT_GT(countColour(readOut, legend, kBlue), 10);

  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, widget.surface().mapToGlobal(at), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&widget.surface(), &dbl);
  EXPECT_FALSE(widget.view().cursorActive());
  // Nothing is redrawn: the values stay until the next sample.
  EXPECT_EQ(shown(), readOut);
}

TEST_F(ChartWidgetTest, TheScrollBarMirrorsTheViewAndDraggingItBackHoldsTheChart) {
  fill(1500, 500, -700);
  widget.invalidate();
  shown();
  QScrollBar& bar = widget.horizontalBar();
  EXPECT_EQ(bar.maximum(), widget.view().horizontalBar().maxPosition());
  EXPECT_EQ(bar.pageStep(), 600);
  EXPECT_FALSE(widget.verticalBar().isVisible());
  const int32_t hidden = widget.view().hiddenCount();
  ASSERT_GT(hidden, 500);

  bar.setSliderDown(true);
  bar.setSliderPosition(200);  // a drag: SliderMove while the box is held
  EXPECT_TRUE(widget.view().dragging());
  EXPECT_TRUE(f.chartHeld);
  EXPECT_EQ(widget.view().hScroll(), 200);
  bar.setSliderDown(false);  // released: position, then the end of the scroll
  EXPECT_FALSE(widget.view().dragging());
  EXPECT_TRUE(widget.surface().redrawPending());
  shown();
  EXPECT_EQ(widget.view().firstIndex(), 200);
  EXPECT_EQ(bar.value(), 200);

  // Back to within a few entries of the newest ones: the chart follows again.
  bar.setSliderDown(true);
  bar.setSliderPosition(hidden - 3);
  bar.setSliderDown(false);
  EXPECT_FALSE(f.chartHeld);
  EXPECT_EQ(bar.value(), widget.view().horizontalBar().position());
}

TEST_F(ChartWidgetTest, AZoomedRangeShowsTheVerticalBarAndItsScrollMovesThePlot) {
  f.settings.zoomFactor = 2.0f;
  widget.resize(widget.size() + QSize(1, 0));
  QApplication::processEvents();
  shown();
  QScrollBar& bar = widget.verticalBar();
  ASSERT_TRUE(bar.isVisible());
  EXPECT_EQ(bar.maximum(), widget.view().verticalBar().maxPosition());
  EXPECT_GT(bar.maximum(), 300);
  // Each action ends with the end of the scroll, which settles the plot at the bar's position.
  const int32_t step = widget.view().verticalBar().pageStep();
  bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(widget.view().vScroll(), step);
  EXPECT_EQ(bar.value(), step);
  EXPECT_TRUE(widget.surface().redrawPending());
  bar.triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(widget.view().vScroll(), bar.maximum());
  EXPECT_EQ(bar.value(), widget.view().verticalBar().position());
  widget.scrollToTop();  // Options OK
  EXPECT_EQ(widget.view().vScroll(), 0);
  EXPECT_EQ(bar.value(), 0);
}

// Options OK with a larger zoom: the vertical bar appears, which narrows the plot. The zoom used
// to be taken up only by the redraw inside the paint event, whose bar then resized the surface
// and replaced the backing image under the open painter (a crash in QPainter::end, or a white
// chart and "one painter at a time").
TEST_F(ChartWidgetTest, AZoomTakenUpByAPaintShowsTheTallerPlotWithItsBar) {
  fill(200, 500, -700);
  widget.invalidate();
  widget.surface().repaint();
  ASSERT_FALSE(widget.verticalBar().isVisible());
  const QtWarnings warnings;
  for (const float zoom : {1.5f, 2.0f, 1.0f}) {
    SCOPED_TRACE(zoom);
    // The real sequence: the zoom changes while the widget is shown, and a paint event does the
    // redraw that was asked for.
    f.settings.zoomFactor = zoom;
    widget.scrollToTop();
    widget.invalidate();
    widget.surface().repaint();
    QApplication::processEvents();
    widget.surface().repaint();

    EXPECT_TRUE(QtWarnings::seen().isEmpty()) << QtWarnings::text();
    const bool tall = zoom > 1.0f;
    EXPECT_EQ(widget.verticalBar().isVisible(), tall);
    EXPECT_EQ(widget.surface().width(), 600 - (tall ? widget.verticalBar().width() : 0));
    EXPECT_FALSE(widget.surface().redrawPending());
    const QImage image = widget.surface().image();
    EXPECT_EQ(image.size(), widget.surface().size());
    EXPECT_EQ(widget.view().layout().clientWidth, widget.surface().width());
    EXPECT_EQ(widget.view().layout().zoomedHeight, int(400 * zoom));
    EXPECT_EQ(widget.verticalBar().maximum(), widget.view().verticalBar().maxPosition());
    EXPECT_EQ(widget.verticalBar().maximum() > 0, tall);
    // The graphs are on the picture: not a white chart.
    EXPECT_GT(countColour(image, image.rect(), kRed), 100);
    EXPECT_GT(countColour(image, image.rect(), kBlue), 100);
  }
}

TEST_F(ChartWidgetTest, AutoScaleAndForeignMessagesThroughTheHandler) {
  f.tables.graphs[0].chartAutoScale = true;
  fill(5, 5.0f, 1.0f);
  EXPECT_EQ(widget.handleMessage(platform::msg::Autoscale{}), 1);
  EXPECT_FLOAT_EQ(f.tables.graphs[0].chartScale, 100.0f);
  EXPECT_EQ(widget.handleMessage(platform::msg::ViewResize{1, 1}), 0);
}

}  // namespace
}  // namespace vq::widget_test
