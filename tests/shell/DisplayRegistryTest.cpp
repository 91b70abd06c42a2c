/*
 * Checks the bookkeeping of the four display windows: which may open, which are open, and where
 * each one's box is kept. A registry works on the AppSettings it is given, so closed() writes the
 * box straight into the settings, where the next opening and the next save find it. Windows that
 * are still open have no final box yet; fillLiveWindows asks a callback for theirs, and closeAll
 * hands each open window to a callback that is expected to close it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/MemoryProfileStore.h"
#include "shell/DisplayRegistry.h"

namespace vq {
namespace {

constexpr ScreenSize kScreen{1024, 705};

class DisplayRegistryTest : public ::testing::Test {
 protected:
  // First-start values give each window a known box, which the tests use to tell a stored box from
  // an untouched one.
  DisplayRegistryTest() { applyFirstStartValues(settings, kScreen); }
  AppSettings settings;
  Catalogue catalogue;
  Tables tables;
  int window = 0, view = 0;  // stand-ins for the window and view objects
};

TEST_F(DisplayRegistryTest, XYNeedsTwoActiveGraphsAndTheOtherWindowsNothing) {
  DisplayRegistry registry(settings);
  for (Language lang : {Language::German, Language::English}) {
    catalogue.applyLanguage(lang);
    // The first language's round leaves slots 2 and 6 taken, so the second has to free them again
    // to start from no active graph.
    for (GraphRecord& g : tables.graphs) g.slotFree = true;
    EXPECT_EQ(registry.openRefusal(DisplayWindow::XY, tables.graphs, catalogue),
              catalogue.text(Row::XYNeedsTwoGraphs));
    tables.graphs[6].slotFree = false;
    EXPECT_EQ(registry.openRefusal(DisplayWindow::XY, tables.graphs, catalogue),
              catalogue.text(Row::XYNeedsTwoGraphs));
    // One active graph is too few for XY only; an empty string means that the window may open.
    for (DisplayWindow w :
         {DisplayWindow::BigText, DisplayWindow::BarGraph, DisplayWindow::PointerMeter})
      EXPECT_EQ(registry.openRefusal(w, tables.graphs, catalogue), "");
    tables.graphs[2].slotFree = false;
    EXPECT_EQ(registry.openRefusal(DisplayWindow::XY, tables.graphs, catalogue), "");
  }
  EXPECT_EQ(std::string(Catalogue::text(Language::English, Row::XYNeedsTwoGraphs)),
            "X - Y Display is only available\n with two graphes");
}

TEST_F(DisplayRegistryTest, ClosingStoresTheBoxThatTheNextOpeningAndTheSettingsUse) {
  DisplayRegistry registry(settings);
  const WindowBox first = settings.barGraphRect;
  EXPECT_EQ(registry.box(DisplayWindow::BarGraph), first);

  registry.opened(DisplayWindow::BarGraph, &window, &view);
  EXPECT_TRUE(registry.isOpen(DisplayWindow::BarGraph));
  EXPECT_EQ(registry.windowObject(DisplayWindow::BarGraph), &window);
  EXPECT_EQ(registry.viewObject(DisplayWindow::BarGraph), &view);
  // The flags are indexed by the DisplayWindow value, in the order big text, bar graph, pointer
  // meter, XY.
  EXPECT_EQ(registry.openFlags(), (std::array<bool, 4>{false, true, false, false}));

  const WindowBox moved{40, 50, 300, 200};
  registry.closed(DisplayWindow::BarGraph, moved);
  EXPECT_FALSE(registry.isOpen(DisplayWindow::BarGraph));
  EXPECT_EQ(registry.windowObject(DisplayWindow::BarGraph), nullptr);
  EXPECT_EQ(registry.viewObject(DisplayWindow::BarGraph), nullptr);
  EXPECT_EQ(registry.box(DisplayWindow::BarGraph), moved);
  EXPECT_EQ(settings.barGraphRect, moved);
  // The other boxes are untouched, and a second close report changes nothing.
  EXPECT_EQ(settings.bigTextRect, firstStartBoxes(kScreen)[1]);
  // The window is already closed, so this box must be ignored; taking it would overwrite the
  // position the user left.
  registry.closed(DisplayWindow::BarGraph, WindowBox{1, 2, 3, 4});
  EXPECT_EQ(settings.barGraphRect, moved);

  // After a restart the bar graph opens where it was closed.
  platform::testing::MemoryProfileStore profile;
  LiveWindows live;
  // No window is open, so the callback's empty box is not used and `live` stays without values.
  // saveSettings then has to write the box stored in the settings.
  registry.fillLiveWindows(live, [](DisplayWindow, void*) { return WindowBox{}; });
  ASSERT_TRUE(saveSettings(profile, tables, settings, live));
  Tables again;
  AppSettings restarted;
  Catalogue c;
  ASSERT_EQ(loadSettings(profile, kScreen, again, restarted, c), LoadResult::Loaded);
  EXPECT_EQ(DisplayRegistry(restarted).box(DisplayWindow::BarGraph), moved);
}

TEST_F(DisplayRegistryTest,
       TheSettingsTakeTheRectangleOfEachOpenWindowAndTheStoredBoxOfClosedOnes) {
  DisplayRegistry registry(settings);
  int bigWindow = 0, xyWindow = 0;
  registry.opened(DisplayWindow::BigText, &bigWindow, nullptr);
  registry.opened(DisplayWindow::XY, &xyWindow, nullptr);
  std::vector<DisplayWindow> asked;
  LiveWindows live;
  registry.fillLiveWindows(live, [&](DisplayWindow w, void* object) {
    asked.push_back(w);
    // The registry passes back the pointer given to opened(), which is how a caller finds the real
    // window.
    EXPECT_EQ(object, w == DisplayWindow::BigText ? &bigWindow : &xyWindow);
    return w == DisplayWindow::BigText ? WindowBox{1, 2, 300, 400} : WindowBox{5, 6, 700, 800};
  });
  // Closed windows are not asked about, and their entries in `live` stay empty.
  EXPECT_EQ(asked, (std::vector<DisplayWindow>{DisplayWindow::BigText, DisplayWindow::XY}));
  EXPECT_EQ(live.bigText, (WindowBox{1, 2, 300, 400}));
  EXPECT_EQ(live.xy, (WindowBox{5, 6, 700, 800}));
  EXPECT_FALSE(live.barGraph.has_value());
  EXPECT_FALSE(live.pointerMeter.has_value());
}

TEST_F(DisplayRegistryTest, TheEndClosesTheOpenWindowsInItsOrderAndEachStoresItsBox) {
  DisplayRegistry registry(settings);
  // One object per window, indexed by its enum value, so that the callback can check that window
  // and pointer belong together.
  int objects[4] = {};
  for (DisplayWindow w : {DisplayWindow::BarGraph, DisplayWindow::BigText, DisplayWindow::XY,
                          DisplayWindow::PointerMeter})
    registry.opened(w, &objects[static_cast<int>(w)], nullptr);
  const WindowBox pointerBefore = settings.pointerMeterRect;

  std::vector<DisplayWindow> order;
  // The callback calls closed() on the registry while closeAll is still running, so closeAll has
  // to cope with its entries changing under it.
  registry.closeAll([&](DisplayWindow w, void* object) {
    EXPECT_EQ(object, &objects[static_cast<int>(w)]);
    order.push_back(w);
    // The pointer meter's window goes without reporting; the others report their box.
    if (w != DisplayWindow::PointerMeter)
      registry.closed(w, WindowBox{static_cast<int>(w) * 10, 0, 200, 100});
  });
  EXPECT_EQ(order,
            (std::vector<DisplayWindow>(kDisplayCloseOrder.begin(), kDisplayCloseOrder.end())));
  // The pointer meter is marked closed too, although it reported nothing; only its box keeps the
  // old value.
  EXPECT_EQ(registry.openFlags(), (std::array<bool, 4>{}));
  // XY has the enum value 3, hence x = 3 * 10 = 30; big text has 0 and so keeps x = 0.
  EXPECT_EQ(settings.xyRect, (WindowBox{30, 0, 200, 100}));
  EXPECT_EQ(settings.bigTextRect, (WindowBox{0, 0, 200, 100}));
  EXPECT_EQ(settings.pointerMeterRect, pointerBefore);
}

}  // namespace
}  // namespace vq
