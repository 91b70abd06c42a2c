// The headless backends that the tests of every layer rely on.

#include <gtest/gtest.h>

#include <chrono>

#include "displays/WindowId.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryProfileStore.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/ScriptedUi.h"

using namespace std::chrono_literals;
using namespace vq::platform;
using vq::WindowId;
using namespace vq::platform::testing;

namespace {

TEST(ManualClock, AdvancesAcrossSecondsInBothDirections) {
  ManualClock clock(100, 950);
  // 950 + 75 is 1025 ms: one second is carried and 25 ms remain.
  clock.advance(75ms);
  EXPECT_EQ(clock.now().seconds, 101);
  EXPECT_EQ(clock.now().millis, 25);
  // 25 - 50 is below zero, so a second is borrowed: 1000 - 25 leaves 975 ms.
  clock.advance(-50ms);
  EXPECT_EQ(clock.now().seconds, 100);
  EXPECT_EQ(clock.now().millis, 975);
  // Setting carries too: 1500 ms become one second more and 500 ms.
  clock.set(7, 1500);
  EXPECT_EQ(clock.now().seconds, 8);
  EXPECT_EQ(clock.now().millis, 500);
}

TEST(ManualClock, LocalTimeIsUtcUntilAZoneIsSet) {
  ManualClock clock(920621702);  // 1999-03-05 08:15:02 UTC
  vq::LocalTime t = clock.toLocal(920621702);
  EXPECT_EQ(t.year, 1999);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 5);
  EXPECT_EQ(t.hour, 8);
  EXPECT_EQ(t.weekday, 5);
  EXPECT_EQ(clock.now().tzMinutesWest, 0);

  // Minutes count westward, so -120 lies two hours east of UTC. The offset already includes summer
  // time: 21:59:59 becomes 23:59:59, not 00:59:59, and one second later the year changes.
  clock.setZone(-120, true);
  t = clock.toLocal(946677599);  // 1999-12-31 21:59:59 UTC
  EXPECT_EQ(t.year, 1999);
  EXPECT_EQ(t.hour, 23);
  t = clock.toLocal(946677600);
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(clock.now().tzMinutesWest, -120);
  EXPECT_EQ(clock.now().dst, 1);
}

TEST(MemoryProfileStore, ReadsSeededValuesAndRecordsWrites) {
  MemoryProfileStore store;
  EXPECT_EQ(store.read("Orbanel", "Daten", "none"), "none");
  store.seed("Orbanel", "Daten", "1E1000");
  EXPECT_EQ(store.read("Orbanel", "Daten"), "1E1000");
  EXPECT_EQ(store.read("Other", "Daten"), "");
  // Seeding is not counted as a write.
  EXPECT_EQ(store.writeCount(), 0);

  EXPECT_TRUE(store.write("Orbanel", "Kurve0", ""));
  // An empty string is a stored value; only a key that was never set gives nullopt.
  EXPECT_EQ(store.value("Orbanel", "Kurve0"), std::optional<std::string>(""));
  EXPECT_EQ(store.value("Orbanel", "Kurve1"), std::nullopt);
  store.failWrites(true);
  // A refused write leaves the old value in place and does not raise the count, which stays at the
  // one write of Kurve0.
  EXPECT_FALSE(store.write("Orbanel", "Daten", "changed"));
  EXPECT_EQ(store.read("Orbanel", "Daten"), "1E1000");
  EXPECT_EQ(store.writeCount(), 1);
  store.erase("Orbanel", "Daten");
  // Daten is gone and the empty Kurve0 remains.
  EXPECT_EQ(store.values().size(), 1u);
}

TEST(ScriptedUi, AnswersInOrderThenCancelsAndRecordsEverything) {
  ScriptedUi ui;
  ui.queueAnswers({Answer::Retry, Answer::Yes});
  EXPECT_EQ(ui.messageBox("Port 1", "Velquor", Buttons::RetryCancel), Answer::Retry);
  EXPECT_EQ(ui.messageBox("Metrix?", "", Buttons::YesNo), Answer::Yes);
  EXPECT_EQ(ui.unscriptedCount(), 0);
  // With the queue used up the answer is Cancel, even for a box that offers only Ok, and the call
  // is counted as unscripted.
  EXPECT_EQ(ui.messageBox("unexpected", "", Buttons::Ok), Answer::Cancel);
  EXPECT_EQ(ui.unscriptedCount(), 1);
  const auto boxes = ui.messageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Port 1");
  EXPECT_EQ(boxes[0].caption, "Velquor");
  EXPECT_EQ(boxes[0].buttons, Buttons::RetryCancel);
  EXPECT_TRUE(boxes[1].scripted);
  EXPECT_FALSE(boxes[2].scripted);

  ui.queueFileResult("/tmp/a.CMM");
  FileDialogRequest request;
  request.defaultExtension = "CMM";
  EXPECT_EQ(ui.fileDialog(request), std::optional<std::string>("/tmp/a.CMM"));
  // File results have their own queue, but an unanswered dialog raises the same count as an
  // unanswered box, from 1 to 2.
  EXPECT_EQ(ui.fileDialog(request), std::nullopt);
  EXPECT_EQ(ui.fileDialogs().at(0).request.defaultExtension, "CMM");
  EXPECT_EQ(ui.unscriptedCount(), 2);

  ui.setStatusText(2, "No File        ");
  ui.setStatusText(2, "/tmp/a.CMM");
  // Text for a pane that does not exist reads back as empty, yet the history keeps the attempt.
  // The history also keeps the text that pane 2 showed before it was overwritten.
  ui.setStatusText(7, "nowhere");
  EXPECT_EQ(ui.statusText(2), "/tmp/a.CMM");
  EXPECT_EQ(ui.statusText(7), "");
  ASSERT_EQ(ui.statusHistory().size(), 3u);
  EXPECT_EQ(ui.statusHistory()[0].text, "No File        ");
  EXPECT_EQ(ui.statusHistory()[2].pane, 7);
}

TEST(RecordingBus, RecordsPostsAndSendsAndRefusesAbsentWindows) {
  RecordingBus bus;
  bus.setSendResult(5);
  // An absent window makes post() return false and send() return 0 instead of the set result of 5.
  // Both attempts are still recorded, which is why four records follow.
  bus.setAbsent(WindowId::BarGraph);
  EXPECT_TRUE(bus.post(WindowId::ChartView, msg::StatusText{"Port 2"}));
  EXPECT_FALSE(bus.post(WindowId::BarGraph, msg::Redraw{}));
  EXPECT_EQ(bus.send(WindowId::ChartView, msg::Autoscale{}), 5);
  EXPECT_EQ(bus.send(WindowId::BarGraph, msg::ViewResize{10, 20}), 0);

  const auto records = bus.records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_FALSE(records[1].delivered);
  EXPECT_TRUE(records[2].sent);
  EXPECT_EQ(records[3].message, Message(msg::ViewResize{10, 20}));
  // Posts and sends are listed apart, so each list holds one of the two ChartView messages.
  ASSERT_EQ(bus.posted(WindowId::ChartView).size(), 1u);
  EXPECT_EQ(bus.posted(WindowId::ChartView)[0], Message(msg::StatusText{"Port 2"}));
  EXPECT_EQ(bus.sent(WindowId::ChartView).size(), 1u);
  // Two messages went to ChartView, but just one of them counts as a view update.
  EXPECT_EQ(bus.countViewUpdates(WindowId::ChartView), 1);
  EXPECT_EQ(bus.countViewUpdates(WindowId::BarGraph), 0);
  // Absence can be taken back, and the next post is delivered again.
  bus.setAbsent(WindowId::BarGraph, false);
  EXPECT_TRUE(bus.post(WindowId::BarGraph, msg::Redraw{}));
  bus.clear();
  EXPECT_TRUE(bus.records().empty());
}

}  // namespace
