#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <vector>

#include "DialogTestSupport.h"
#include "displays/WindowId.h"
#include "shell/CommandIds.h"
#include "shell/qt/BigTextWindow.h"
#include "shell/qt/DialogHost.h"
#include "shell/qt/DisplayWindows.h"
#include "shell/qt/MainFrame.h"

namespace vq {
namespace {

// A window client that records what it is sent.
class FakeView : public QWidget, public platform::MessageHandler {
 public:
  explicit FakeView(QWidget* parent) : QWidget(parent) {}
  intptr_t handleMessage(const platform::Message& m) override {
    received.push_back(m);
    return 1;
  }
  std::vector<platform::Message> received;
};

class DisplayWindowsTest : public ::testing::Test {
 protected:
  DisplayWindowsTest() {
    testing::qtApp();
    applyFirstStartValues(ctx.settings, {1024, 705});
  }
  void activate(int slot) {
    ctx.tables.graphs[slot].slotFree = false;
    ctx.tables.graphs[slot].colour = slot;
    std::snprintf(ctx.tables.graphs[slot].unitText, 5, "V");
  }
  void addSample(float value) {
    SampleRecord& s = ctx.tables.ring.beginSample();
    s = SampleRecord{};
    s.kind = entry::Sample;
    s.graphValid[0] = true;
    s.graphValue[0] = value;
    ctx.tables.ring.advance();
  }
  static WindowBox boxOf(QWidget* w) {
    const QRect r = w->frameGeometry();
    return {r.x(), r.y(), r.width(), r.height()};
  }

  testing::TestContext ctx;
};

TEST_F(DisplayWindowsTest, AWindowOpensAtItsBoxAndClosingStoresWhereItWasMoved) {
  ctx.catalogue.applyLanguage(Language::German);
  ctx.settings.barGraphRect = {60, 50, 420, 300};  // wholly on the test screen: kept as it is
  DisplayWindows windows(ctx.app, ctx.queue);
  windows.open(DisplayWindow::BarGraph);
  QWidget* bar = windows.window(DisplayWindow::BarGraph);
  ASSERT_NE(bar, nullptr);
  testing::processEvents();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->isWindow());
  EXPECT_EQ(bar->windowTitle(), "Bargraph");
  EXPECT_EQ(boxOf(bar), ctx.settings.barGraphRect);
  EXPECT_EQ(windows.currentBox(DisplayWindow::BarGraph), ctx.settings.barGraphRect);

  // Opening it again raises the same window.
  windows.open(DisplayWindow::BarGraph);
  EXPECT_EQ(windows.window(DisplayWindow::BarGraph), bar);

  bar->move(120, 90);
  bar->resize(400, 300);
  testing::processEvents();
  const WindowBox moved = boxOf(bar);
  bar->close();
  EXPECT_FALSE(windows.isOpen(DisplayWindow::BarGraph));
  EXPECT_EQ(ctx.settings.barGraphRect, moved);
  testing::processEvents();  // the window is deleted

  windows.open(DisplayWindow::BarGraph);
  QWidget* again = windows.window(DisplayWindow::BarGraph);
  ASSERT_NE(again, nullptr);
  testing::processEvents();
  EXPECT_EQ(boxOf(again), moved);
}

TEST_F(DisplayWindowsTest, AWindowClosedJustBeforeTheEndIsGoneWithItsOwner) {
  QPointer<QWidget> closed;
  {
    DisplayWindows windows(ctx.app, ctx.queue);
    windows.open(DisplayWindow::PointerMeter);
    closed = windows.window(DisplayWindow::PointerMeter);
    closed->close();  // deleted only by a later event loop run
    ASSERT_FALSE(closed.isNull());
  }
  EXPECT_TRUE(closed.isNull());
  testing::processEvents();
}

TEST_F(DisplayWindowsTest, XYNeedsTwoGraphsAndItsTitleIsTakenWhenItOpens) {
  DisplayWindows windows(ctx.app, ctx.queue);
  activate(0);
  windows.open(DisplayWindow::XY);
  EXPECT_FALSE(windows.isOpen(DisplayWindow::XY));
  ASSERT_EQ(ctx.ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ctx.ui.messageBoxes()[0].text, "X - Y Display is only available\n with two graphes");

  activate(3);
  windows.open(DisplayWindow::XY);
  ASSERT_TRUE(windows.isOpen(DisplayWindow::XY));
  ctx.catalogue.applyLanguage(Language::German);  // a switch keeps the open window's title
  EXPECT_EQ(windows.window(DisplayWindow::XY)->windowTitle(), "X - Y  Display");
  EXPECT_EQ(ctx.ui.messageBoxes().size(), 1u);
}

TEST_F(DisplayWindowsTest, AClientGetsItsSetUpAndSizeAndIsOnTheBusOnlyWhileOpen) {
  DisplayWindows windows(ctx.app, ctx.queue);
  FakeView* frameView = nullptr;
  FakeView* xyView = nullptr;
  windows.setContentFactory(DisplayWindow::XY, [&](QWidget* window, AppContext&) {
    frameView = new FakeView(window);
    xyView = new FakeView(frameView);
    DisplayContent c;
    c.widget = frameView;
    c.handlers = {{WindowId::XYFrame, frameView}, {WindowId::XYDisplay, xyView}};
    c.command = [](int id) { return id == cmd::Print; };
    return c;
  });
  activate(0);
  activate(1);
  windows.open(DisplayWindow::XY);
  ASSERT_NE(frameView, nullptr);
  ASSERT_EQ(frameView->received.size(), 2u);
  EXPECT_GT(frameView->width(), 100);
  const platform::msg::XySetup setup{frameView->width(), frameView->height()};
  const platform::msg::ViewResize size{frameView->width(), frameView->height()};
  EXPECT_EQ(frameView->received[0], platform::Message(setup));
  EXPECT_EQ(frameView->received[1], platform::Message(size));
  EXPECT_TRUE(xyView->received.empty());
  EXPECT_TRUE(ctx.queue.isRegistered(WindowId::XYFrame));
  EXPECT_TRUE(ctx.queue.isRegistered(WindowId::XYDisplay));
  EXPECT_TRUE(windows.passCommand(DisplayWindow::XY, cmd::Print));
  EXPECT_FALSE(windows.passCommand(DisplayWindow::BarGraph, cmd::Print));

  ctx.queue.post(WindowId::XYDisplay, platform::msg::Redraw{});
  ctx.queue.dispatchPending();
  ASSERT_EQ(xyView->received.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<platform::msg::Redraw>(xyView->received[0]));

  windows.window(DisplayWindow::XY)->close();
  EXPECT_FALSE(ctx.queue.isRegistered(WindowId::XYFrame));
  EXPECT_FALSE(ctx.queue.isRegistered(WindowId::XYDisplay));
  EXPECT_FALSE(ctx.queue.post(WindowId::XYDisplay, platform::msg::Redraw{}));
  testing::processEvents();
}

TEST_F(DisplayWindowsTest, TheBigTextWindowDrawsEachNewSampleInTheGraphsColour) {
  DisplayWindows windows(ctx.app, ctx.queue);
  activate(0);
  windows.open(DisplayWindow::BigText);
  ASSERT_TRUE(ctx.queue.isRegistered(WindowId::BigView));
  auto* view = windows.window(DisplayWindow::BigText)->findChild<BigTextWindow*>();
  ASSERT_NE(view, nullptr);
  testing::saveShot(*windows.window(DisplayWindow::BigText), "big-text-window-empty");

  addSample(1.25f);
  addSample(2.5f);
  ctx.queue.post(WindowId::BigView, platform::msg::NewSample{});
  ctx.queue.dispatchPending();
  testing::processEvents();
  testing::saveShot(*windows.window(DisplayWindow::BigText), "big-text-window");
  const QImage& image = view->surface();
  ASSERT_EQ(image.size(), view->size());
  int red = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(255, 0, 0)) ++red;
  EXPECT_GT(red, 50);
  EXPECT_GT(view->view().fontHeight(), 20);  // one value fills a large window

  // Program end closes it, storing its box.
  windows.window(DisplayWindow::BigText)->move(33, 44);
  testing::processEvents();
  windows.closeAll();
  EXPECT_FALSE(ctx.queue.isRegistered(WindowId::BigView));
  EXPECT_EQ(ctx.settings.bigTextRect.x, 33);
  EXPECT_EQ(ctx.settings.bigTextRect.y, 44);
}

TEST_F(DisplayWindowsTest, PrintFromAnotherWindowGoesToTheXYDisplayAndFromTheMainWindowToTheChart) {
  DialogHost host(ctx.app, ctx.queue);
  QWidget mainWindow;
  QWidget chart(&mainWindow);
  int chartPages = 0;
  host.setChartView(
      {&chart, {}, {}, [&](platform::Canvas&, const platform::Rect&) { ++chartPages; }});
  std::vector<int> xyCommands;
  host.displayWindows().setContentFactory(DisplayWindow::XY, [&](QWidget* window, AppContext&) {
    DisplayContent c;
    c.widget = new QWidget(window);
    c.command = [&](int id) {
      xyCommands.push_back(id);
      return true;
    };
    return c;
  });
  activate(0);
  activate(1);
  mainWindow.show();
  host.openDisplayWindow(DisplayWindow::XY);
  QWidget* xy = host.displayWindows().window(DisplayWindow::XY);
  ASSERT_NE(xy, nullptr);

  QApplication::setActiveWindow(xy);
  host.print();
  EXPECT_EQ(xyCommands, (std::vector<int>{cmd::Print}));

  // From the main window the chart prints: its print dialog comes up (cancelled here).
  QApplication::setActiveWindow(&mainWindow);
  bool printDialog = false;
  testing::onNextModal([&](QDialog& d) {
    printDialog = true;
    d.reject();
  });
  host.print();
  EXPECT_TRUE(printDialog);
  EXPECT_EQ(xyCommands.size(), 1u);
  EXPECT_EQ(chartPages, 0);
}

// The first-start boxes of a 1024 × 705 screen reach past the test screen (800 × 600); a box
// that runs off is moved on, one larger than the screen is then cut to it, one that fits stays.
TEST_F(DisplayWindowsTest, EveryWindowOpensWhollyOnTheAvailableScreenKeepingABoxThatFits) {
  activate(0);
  activate(1);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ctx.settings.bigTextRect = {screen.x() + 20, screen.y() + 30, 300, 200};
  ctx.settings.barGraphRect = {screen.right() - 50, screen.bottom() - 40, 400, 250};
  ctx.settings.xyRect = {screen.x() + 10, screen.y() + 10, screen.width() + 300, 200};
  const WindowBox fits = ctx.settings.bigTextRect;
  const WindowBox pointer = ctx.settings.pointerMeterRect;  // the first-start box
  ASSERT_GT(pointer.x + pointer.width, screen.right() + 1);
  DisplayWindows windows(ctx.app, ctx.queue);
  for (const DisplayWindow w : {DisplayWindow::BigText, DisplayWindow::BarGraph,
                                DisplayWindow::PointerMeter, DisplayWindow::XY}) {
    windows.open(w);
    ASSERT_NE(windows.window(w), nullptr);
  }
  testing::processEvents();
  for (const DisplayWindow w : {DisplayWindow::BigText, DisplayWindow::BarGraph,
                                DisplayWindow::PointerMeter, DisplayWindow::XY}) {
    const QRect r = windows.window(w)->frameGeometry();
    EXPECT_TRUE(screen.contains(r)) << static_cast<int>(w) << ": " << r.x() << "," << r.y() << " "
                                    << r.width() << "x" << r.height();
  }
  EXPECT_EQ(boxOf(windows.window(DisplayWindow::BigText)), fits);
  // Moved, not shrunk, where moving is enough.
  EXPECT_EQ(boxOf(windows.window(DisplayWindow::BarGraph)),
            (WindowBox{screen.right() + 1 - 400, screen.bottom() + 1 - 250, 400, 250}));
  // Wider than this screen: at its left edge with the screen's width.
  EXPECT_EQ(boxOf(windows.window(DisplayWindow::PointerMeter)).x, screen.x());
  EXPECT_EQ(boxOf(windows.window(DisplayWindow::XY)),
            (WindowBox{screen.x(), screen.y() + 10, screen.width(), 200}));
  windows.closeAll();
}

TEST(DisplayWindowsRestart, AMovedWindowReopensThereAfterTheProgramIsStartedAgain) {
  testing::TempProfile profile;
  WindowBox moved;
  WindowBox openAtEnd;
  {
    testing::AppRun run(profile.path());
    run.makeDialogs = [](AppContext& app) { return std::make_unique<DialogHost>(app); };
    testing::onNextModal([](QDialog& d) { testing::click(d, "ok"); });  // first start: German
    ASSERT_TRUE(run.start());
    auto& host = static_cast<DialogHost&>(run.app().dialogs());
    run.frame().executeCommand(cmd::BarGraph);
    QWidget* bar = host.displayWindows().window(DisplayWindow::BarGraph);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(run.frame().commandUiOf(cmd::BarGraph).enabled);
    EXPECT_TRUE(run.frame().commandUiOf(cmd::BarGraph).checked);
    bar->move(70, 80);
    testing::processEvents();
    moved = *host.displayWindowBox(DisplayWindow::BarGraph);
    bar->close();
    testing::processEvents();
    EXPECT_TRUE(run.frame().commandUiOf(cmd::BarGraph).enabled);

    // A window still open at the end is saved where it is now.
    run.frame().executeCommand(cmd::BigText);
    QWidget* big = host.displayWindows().window(DisplayWindow::BigText);
    ASSERT_NE(big, nullptr);
    big->move(150, 160);
    testing::processEvents();
    openAtEnd = *host.displayWindowBox(DisplayWindow::BigText);
    run.close();
  }
  testing::AppRun run(profile.path());
  run.makeDialogs = [](AppContext& app) { return std::make_unique<DialogHost>(app); };
  ASSERT_TRUE(run.start());
  EXPECT_EQ(run.context().settings.barGraphRect, moved);
  EXPECT_EQ(run.context().settings.bigTextRect, openAtEnd);
  run.frame().executeCommand(cmd::BarGraph);
  auto& host = static_cast<DialogHost&>(run.app().dialogs());
  QWidget* bar = host.displayWindows().window(DisplayWindow::BarGraph);
  ASSERT_NE(bar, nullptr);
  testing::processEvents();
  EXPECT_EQ(bar->frameGeometry().topLeft(), QPoint(moved.x, moved.y));
  run.close();
}

}  // namespace
}  // namespace vq
