// The scale menu of the chart, bar-graph, pointer-meter and X-Y widgets as Qt shows it, and a
// choice made in it reaching the view's own scale: one typed test over the four widgets.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <type_traits>

#include "WidgetTestSupport.h"
#include "displays/ScaleMenu.h"
#include "displays/qt/BarWidget.h"
#include "displays/qt/ChartWidget.h"
#include "displays/qt/PointerWidget.h"
#include "displays/qt/XYFrameWidget.h"
#include "tests/displays/ChartFixture.h"

namespace vq::widget_test {
namespace {

using chart_test::ChartFixture;

// Graphs in slots 0 (red) and 3 (blue), the X-Y view plotting 3 against 0, twenty samples.
struct Graphs : ChartFixture {
  // Both graphs hold constant values, so an automatic scale has the same data to work from at each
  // redraw.
  Graphs() : ChartFixture(2000, Language::English) {
    addGraph(0, 0);
    addGraph(3, 2);
    settings.xyGraphX = 0;
    settings.xyGraphY = 3;
    startSeries(1000);
    for (int i = 0; i < 20; ++i) {
      sample([](SampleRecord& r) {
        r.graphValue[0] = 500.0f;
        r.graphValid[0] = true;
        r.graphValue[3] = -700.0f;
        r.graphValid[3] = true;
      });
    }
  }
};

// Titles count graphs from 1, so slots 0 and 3 appear as graphs 1 and 4.
const QStringList kGraphTitles = {QStringLiteral("scaling graph 1 (Red)"),
                                  QStringLiteral("scaling graph 4 (Blue)")};

// One of the window types the typed test runs over. Each supplies a constructor from Graphs,
// surface(), the members kScale and kAutomatic, the expected kTitles and a kName; a further widget
// needs the same set to join the list.
struct ChartPane {
  explicit ChartPane(Graphs& f)
      : widget(ChartViewLinks{f.tables, f.settings, f.catalogue, f.axis, f.playback, f.chartHeld,
                              f.graphicsMode, f.screen, f.ui, f.clock}) {
    widget.setMinimisedQuery([] { return false; });
    widget.resize(600, 400);
    widget.show();
  }
  // The chart's menu opens on a surface inside the widget, whereas the bar and pointer widgets are
  // themselves the surface.
  ViewSurface& surface() { return widget.surface(); }
  // A pointer to a member: it names which of a graph's scales this view owns, and the test applies
  // it to whichever graph it needs.
  static constexpr float GraphRecord::*kScale = &GraphRecord::chartScale;
  static constexpr bool GraphRecord::*kAutomatic = &GraphRecord::chartAutoScale;
  // The chart's own switch follows the scale menus.
  static inline const QStringList kTitles = kGraphTitles + QStringList{"Axes in units"};
  static constexpr const char* kName = "Chart";
  ChartWidget widget;
};

// Bar and pointer windows differ just in the widget and the two graph members it uses, so these
// are the template's parameters.
template <class Widget, float GraphRecord::*Scale, bool GraphRecord::*Automatic>
struct GraphWindow {
  static constexpr const char* kName = std::is_same_v<Widget, BarWidget> ? "Bar" : "Pointer";
  explicit GraphWindow(Graphs& f) : widget(f.tables, f.catalogue) {
    widget.resize(400, 300);
    widget.show();
    widget.handleMessage(platform::msg::ViewResize{400, 300});
  }
  ViewSurface& surface() { return widget; }
  static constexpr float GraphRecord::*kScale = Scale;
  static constexpr bool GraphRecord::*kAutomatic = Automatic;
  static inline const QStringList kTitles = kGraphTitles;
  Widget widget;
};
using BarWindow = GraphWindow<BarWidget, &GraphRecord::barScale, &GraphRecord::barAutoScale>;
using PointerWindow =
    GraphWindow<PointerWidget, &GraphRecord::pointerScale, &GraphRecord::pointerAutoScale>;

struct XYWindow {
  explicit XYWindow(Graphs& f) : frame(f.tables, f.settings, f.catalogue, f.bus) {
    frame.resize(500, 420);
    frame.show();
    QApplication::processEvents();
    // Sent after the frame is shown and its events have run, so that the setup meets a frame that
    // is already laid out.
    frame.handleMessage(platform::msg::XySetup{500, 420});
  }
  ViewSurface& surface() { return frame.viewWidget(); }
  static constexpr float GraphRecord::*kScale = &GraphRecord::xyScale;
  static constexpr bool GraphRecord::*kAutomatic = &GraphRecord::xyAutoScale;
  static inline const QStringList kTitles = {QStringLiteral("X Axis"), QStringLiteral("Y Axis")};
  static constexpr const char* kName = "XY";
  XYFrameWidget frame;
};

// The test framework calls GetName for each type to label its suite, which gives readable names
// such as Chart or XY in place of an index.
struct WidgetNames {
  template <class T>
  static std::string GetName(int) {
    return T::kName;
  }
};

template <class Window>
class ScaleMenuWidgetTest : public QtAppTest {
 protected:
  // Returns a reference, so the tests use the same call to set a scale and to read it back.
  float& scale(int g) { return f.tables.graphs[g].*Window::kScale; }
  bool& automatic(int g) { return f.tables.graphs[g].*Window::kAutomatic; }
  // Opens the widget's context menu; `inspect` sees it before `id` is chosen.
  void chooseInMenu(int id, std::function<void(QMenu&)> inspect = {}) {
    // The order matters: pending work is flushed, the choice is prepared, and only then does the
    // event open the menu. The callers read the results as soon as this returns, so the choice
    // must be complete by then.
    ViewSurface& surface = window.surface();
    surface.image();  // any pending redraw first, so that the choice's own one shows
    ASSERT_FALSE(surface.redrawPending());
    chooseInNextMenu(id, std::move(inspect));
    const QPoint at(50, 50);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, surface.mapToGlobal(at));
    QApplication::sendEvent(&surface, &event);
  }

  // Declared before the window, which is built from it and destroyed ahead of it.
  Graphs f;
  Window window{f};
};

using Windows = ::testing::Types<ChartPane, BarWindow, PointerWindow, XYWindow>;
TYPED_TEST_SUITE(ScaleMenuWidgetTest, Windows, WidgetNames);

TYPED_TEST(ScaleMenuWidgetTest, TheMenuShowsTheChecksAndAChoiceSetsThisViewsScale) {
  // Graph 1 starts automatic and graph 4 fixed, so the menu has to show opposite checks for the
  // two.
  this->automatic(0) = true;
  this->automatic(3) = false;
  this->scale(3) = 1.0f;
  QStringList titles;
  // Each flag starts at the value that fails its check below, so the test cannot pass if the menu
  // is never inspected.
  bool automaticChecked = false, fixedChecked = true, fixedOfGraph4Checked = false;
  this->chooseInMenu(scaleCommandIds(3).plus, [&](QMenu& menu) {
    for (QAction* a : menu.actions()) titles << a->text();
    const QAction* automatic = findCommand(menu, scaleCommandIds(0).automatic);
    const QAction* fixed = findCommand(menu, scaleCommandIds(0).fixed);
    const QAction* fixedOfGraph4 = findCommand(menu, scaleCommandIds(3).fixed);
    automaticChecked = automatic != nullptr && automatic->isCheckable() && automatic->isChecked();
    // A missing command counts as checked here, because the check expects false; for the other two
    // it counts as unchecked.
    fixedChecked = fixed == nullptr || fixed->isChecked();
    fixedOfGraph4Checked = fixedOfGraph4 != nullptr && fixedOfGraph4->isChecked();
  });
  EXPECT_EQ(titles, TypeParam::kTitles);
  EXPECT_TRUE(automaticChecked);
  EXPECT_FALSE(fixedChecked);
  EXPECT_TRUE(fixedOfGraph4Checked);
  // One step up multiplies by ten, from 1 to 10; the step down below divides by ten.
  EXPECT_FLOAT_EQ(this->scale(3), 10.0f);
  EXPECT_TRUE(this->window.surface().redrawPending());

  // Graph 1's scale as the redraw left it (an automatic scale follows autoScale()), a tenth of it.
  const float before = this->scale(0);
  this->chooseInMenu(scaleCommandIds(0).minus);
  EXPECT_FLOAT_EQ(this->scale(0), before / 10);
  // A manual step also ends automatic scaling for that graph, and the other graph keeps its scale
  // of 10.
  EXPECT_FALSE(this->automatic(0));
  EXPECT_FLOAT_EQ(this->scale(3), 10.0f);
  EXPECT_TRUE(this->window.surface().redrawPending());
}

}  // namespace
}  // namespace vq::widget_test
