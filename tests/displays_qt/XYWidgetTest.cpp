/*
 * Runs the X-Y window as a whole, with its menus, picture and print commands, on a fixture's
 * tables holding five known samples. Where a cross must appear is not written down as coordinates:
 * the window's own view draws on a RecordingCanvas with the real font metric, and the recorded
 * lines tell which pixels of the widget's image to look at. Each test starts from a fresh frame,
 * already shown, set up and sized.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "WidgetTestSupport.h"
#include "core/AppSettings.h"
#include "displays/qt/XYFrameWidget.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/RecordingCanvas.h"
#include "tests/displays/GraphViewFixture.h"

namespace vq::widget_test {
namespace {

using platform::testing::RecordingCanvas;
using vq::testing::kBlack;

// The X-Y window's client, set up as the window command does, with a red X graph (slot 0) and a
// blue Y graph (slot 2).
struct XYWidgetTest : QtAppTest {
  XYWidgetTest() {
    f.addGraph(0, 0);
    f.addGraph(2, 2);
    settings.xyGraphX = 0;
    settings.xyGraphY = 2;
    // The scale is fixed, not automatic, because a later test adds a sample larger than these and
    // expects the old crosses to stay where they are.
    for (const int g : {0, 2}) {
      f.tables.graphs[g].xyAutoScale = false;
      f.tables.graphs[g].xyScale = 1.0f;
    }
    for (int i = 0; i < 5; ++i) f.addSample({{0, 400.0f * i - 800.0f}, {2, 300.0f * i - 600.0f}});
    frame.resize(500, 420);
    frame.show();
    QApplication::processEvents();
    EXPECT_EQ(frame.handleMessage(platform::msg::XySetup{500, 420}), 0);
    EXPECT_EQ(frame.handleMessage(platform::msg::ViewResize{500, 420}), 1);
  }
  QStringList texts(const QList<QAction*>& actions) const {
    QStringList out;
    for (const QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
  }
  QMenu* menu(int index) { return frame.menuBar().actions().at(index)->menu(); }
  XYWidget& view() { return frame.viewWidget(); }

  vq::testing::GraphViewFixture f;
  AppSettings settings;
  platform::testing::RecordingBus bus;
  // Last, because it is built from the members above and must be destroyed before them.
  XYFrameWidget frame{f.tables, settings, f.catalogue, bus};
};

TEST_F(XYWidgetTest, TheMenuBarFollowsTheFrameDataAndAnAxisChoiceMovesItsCheckMark) {
  EXPECT_EQ(texts(frame.menuBar().actions()), (QStringList{"Datei", "X Achse", "Y Achse"}));
  EXPECT_EQ(texts(menu(0)->actions()), (QStringList{"Seitenvorschau", "Drucken", "-", "Ende"}));
  EXPECT_EQ(texts(menu(1)->actions()), (QStringList{"Kurve 1 (Rot)", "Kurve 3 (Blau)"}));
  EXPECT_TRUE(menu(1)->actions().at(0)->isChecked());
  EXPECT_FALSE(menu(1)->actions().at(1)->isChecked());
  EXPECT_TRUE(menu(2)->actions().at(1)->isChecked());
  // Brings the picture up to date, so that the redraw found pending below comes from the axis
  // choice.
  view().image();

  menu(2)->actions().at(0)->trigger();  // Y axis: graph 1
  EXPECT_EQ(settings.xyGraphY, 0);
  EXPECT_TRUE(menu(2)->actions().at(0)->isChecked());
  EXPECT_FALSE(menu(2)->actions().at(1)->isChecked());
  EXPECT_TRUE(view().redrawPending());
  EXPECT_EQ(view().view()->documentTitle(), "Orbanel X-Y Display");
}

TEST_F(XYWidgetTest, ShowsTheCrossesWhereTheRecordedCallsPutThemAndANewPointAddsOnlyItsCross) {
  ASSERT_NE(view().view(), nullptr);
  RecordingCanvas recorded;
  recorded.setMetric(realMetric);
  view().view()->draw(recorded);
  const QImage shown = view().grab().toImage();
  int crosses = 0;
  for (const auto& line : recorded.lines()) {
    // Grid lines run level or upright, while both strokes of a cross are slanted; counting only
    // the stroke that goes rightwards gives one per cross.
    if (line.from.x == line.to.x || line.from.y == line.to.y) continue;  // grid
    if (line.from.x > line.to.x) continue;  // the second stroke of a cross
    ++crosses;
    // The centre, where both strokes cross, and the first pixel of the first stroke.
    EXPECT_EQ(pixelAt(shown, line.from.x + 1, line.from.y + 1), kBlack);
    EXPECT_EQ(pixelAt(shown, line.from.x, line.from.y), kBlack);
  }
  EXPECT_EQ(crosses, 5);

  const QImage before = view().image().copy();
  f.addSample({{0, 1100.0f}, {2, 1300.0f}});
  RecordingCanvas added;
  // Played on a recording canvas first, the update tells where the new cross goes; its first
  // stroke starts one pixel up and left of the centre.
  view().view()->onViewUpdate(added, platform::msg::NewSample{});
  ASSERT_FALSE(added.lines().empty());
  const platform::Point centre = {added.lines().front().from.x + 1,
                                  added.lines().front().from.y + 1};
  view().handleMessage(platform::msg::NewSample{});
  const QImage after = view().image();
  EXPECT_FALSE(view().redrawPending());
  EXPECT_EQ(pixelAt(after, centre.x, centre.y), kBlack);
  // From labelY down the picture may change too, so only the part above is held to the cross.
  const QRect plot(0, 0, after.width(), view().view()->layout().labelY);
  const QRect changed = changedArea(before.copy(plot), after.copy(plot));
  // With the centre at (100, 50) the change must lie within x 97 to 103 and y 47 to 53. An
  // unchanged picture fails as well, since QRect::contains is false for a null rectangle.
  EXPECT_TRUE(QRect(centre.x - 3, centre.y - 3, 7, 7).contains(changed))
      << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
  EXPECT_TRUE(view().lastDamage().contains(changedArea(before, after)));
}

TEST_F(XYWidgetTest, PrintCommandsGoToThePrintHandlerAndQuitClosesTheWindow) {
  struct Job {
    bool preview;
    QString title;
  };
  std::vector<Job> jobs;
  frame.setPrintHandler([&](bool preview, QWidget*, const QString& title, const PagePainter&) {
    jobs.push_back({preview, title});
  });
  EXPECT_TRUE(frame.command(kPrintCommand));  // the main window's Print, passed on
  EXPECT_TRUE(frame.command(kXyPreviewCommand));
  EXPECT_TRUE(frame.command(kXyPrintCommand));
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_FALSE(jobs[0].preview);
  EXPECT_TRUE(jobs[1].preview);
  EXPECT_EQ(jobs[0].title, QStringLiteral("Orbanel X-Y Display"));
  EXPECT_FALSE(frame.command(32771));

  ASSERT_TRUE(frame.isVisible());
  // The separator counts as an entry, so the fourth one, index 3, closes the window.
  menu(0)->actions().at(3)->trigger();  // "Ende"
  EXPECT_FALSE(frame.isVisible());
}

}  // namespace
}  // namespace vq::widget_test
