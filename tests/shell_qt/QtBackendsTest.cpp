// The Qt backends of the platform: the message bus's wake-up, the hand-over to the user-interface
// thread, the Ui's status panes and message boxes asked from a worker, the poll timer.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>

#include "ShellQtSupport.h"
#include "displays/WindowId.h"
#include "platform/MessageQueue.h"
#include "platform/qt/QtMessageBus.h"
#include "platform/qt/QtUiText.h"
#include "platform/qt/QtUiThread.h"
#include "platform/qt/QtUiTimer.h"

namespace vq::testing {
namespace {

using namespace std::chrono_literals;
using platform::Message;

// Asked inside a handler or a piece of work, this tells whether that code runs on the thread the
// QApplication belongs to.
bool onUiThread() { return QThread::currentThread() == qtApp().thread(); }

// Answers each size message with twice its width, so a sender can tell a real result from a
// default: width 21 gives 42. Any other message is recorded as -1 and answered with -2.
struct Recorder : platform::MessageHandler {
  std::vector<intptr_t> tags;  // the widths of the size messages, which the tests number
  bool allOnUiThread = true;
  intptr_t handleMessage(const Message& m) override {
    // Once false it stays false, so one message handled on a wrong thread is enough to fail the
    // test.
    allOnUiThread = allOnUiThread && onUiThread();
    const auto* size = std::get_if<platform::msg::ViewResize>(&m);
    tags.push_back(size ? size->width : -1);
    return tags.back() * 2;
  }
};

TEST(QtMessageBus, PostsFromWorkersAreHandledOnTheUiThreadInTheirOrder) {
  qtApp();
  platform::MessageQueue queue;
  platform::QtMessageBus bus(queue);
  Recorder handler;
  queue.registerWindow(WindowId::MainFrame, &handler);
  std::thread worker([&] {
    for (int i = 0; i < 500; ++i) queue.post(WindowId::MainFrame, platform::msg::ViewResize{i, 0});
  });
  // No event has been processed yet, so a post that waited for its handler would hang in this
  // join.
  worker.join();
  ASSERT_TRUE(waitUntil([&] { return handler.tags.size() == 500; }, 5s));
  for (int i = 0; i < 500; ++i) EXPECT_EQ(handler.tags[i], i);
  EXPECT_TRUE(handler.allOnUiThread);
  // The queue holds a pointer to the local handler, which is destroyed before the queue, so it is
  // taken out first.
  queue.unregisterWindow(WindowId::MainFrame);
}

TEST(QtMessageBus, SendFromAWorkerWaitsForTheHandlersResult) {
  qtApp();
  platform::MessageQueue queue;
  platform::QtMessageBus bus(queue);
  Recorder handler;
  queue.registerWindow(WindowId::ChartView, &handler);
  // -1 means that no result has come yet; the handler's 42 cannot be mistaken for it.
  std::atomic<intptr_t> result{-1};
  std::thread worker([&] {
    result = queue.send(WindowId::ChartView, platform::msg::ViewResize{21, 0});
  });
  // The wait must come before the join: send() blocks the worker until this thread's event loop
  // has handled the message, so joining first would deadlock.
  ASSERT_TRUE(waitUntil([&] { return result.load() != -1; }, 5s));
  worker.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_TRUE(handler.allOnUiThread);
  queue.unregisterWindow(WindowId::ChartView);
}

TEST(QtUiThread, RunsAWorkersWorkOnTheUiThreadAndReturnsAfterIt) {
  qtApp();
  platform::QtUiThread hand;
  std::atomic<bool> ranOnUi{false}, returned{false}, ok{false};
  std::thread worker([&] {
    ok = hand.run([&] { ranOnUi = onUiThread(); });
    // Set last, so when the test sees it, ok and ranOnUi already have their final values.
    returned = true;
  });
  ASSERT_TRUE(waitUntil([&] { return returned.load(); }, 5s));
  worker.join();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(ranOnUi);
}

TEST(QtUiThread, ShutdownReleasesAWaitingWorkerWithoutRunningItsWork) {
  qtApp();
  platform::QtUiThread hand;
  // ok starts as true, so the false expected below can only come from run().
  std::atomic<bool> ran{false}, returned{false}, ok{true};
  std::thread worker([&] {
    ok = hand.run([&] { ran = true; });
    returned = true;
  });
  // The UI thread does not run its event loop: it is busy shutting down, as at program end.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(returned.load());
  hand.shutdown();
  worker.join();  // would hang if the worker still waited for the UI thread
  EXPECT_FALSE(ok);
  processEvents(20ms);  // the queued work is dropped, not run late
  EXPECT_FALSE(ran);
  // This call comes from the UI thread itself; after shutdown() it too is refused, not run
  // directly.
  EXPECT_FALSE(hand.run([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

class CapturingPanes : public platform::StatusPanes {
 public:
  std::array<QString, 4> shown;
  bool allOnUiThread = true;
  void showStatusText(int pane, const QString& text) override {
    allOnUiThread = allOnUiThread && onUiThread();
    // The index is not checked here, so the Ui must pass on panes 0 to 3 only.
    shown[pane] = text;
  }
};

TEST(QtUi, StatusTextsReachThePanesOnlyWhileTheFrameExists) {
  qtApp();
  platform::QtUiThread hand;
  platform::QtUi ui(hand);
  ui.setStatusText(0, "before the frame");
  // A text set while there are no panes is dropped, not kept for later.
  EXPECT_EQ(ui.statusText(0), "");
  CapturingPanes panes;
  ui.setStatusPanes(&panes);
  ui.setStatusText(2, "Kein File");
  EXPECT_EQ(panes.shown[2], QStringLiteral("Kein File"));
  std::thread worker([&] { ui.setStatusText(0, "Teste COM1"); });
  // The join runs no events, so setStatusText() must return without waiting for the UI thread. The
  // text can be read back at once, while the pane may get it only in the wait below.
  worker.join();
  EXPECT_EQ(ui.statusText(0), "Teste COM1");
  ASSERT_TRUE(waitUntil([&] { return panes.shown[0] == QStringLiteral("Teste COM1"); }, 5s));
  EXPECT_TRUE(panes.allOnUiThread);
  // Index 4 is one past the last pane; passed on, it would write beyond the array.
  ui.setStatusText(4, "no such pane");
  ui.setStatusPanes(nullptr);
  ui.setStatusText(1, "after the frame");
  EXPECT_EQ(panes.shown[1], QString());
}

TEST(QtUi, AMessageBoxAskedByAWorkerIsShownOnTheUiThread) {
  qtApp();
  platform::QtUiThread hand;
  ScriptedQtUi ui(hand);
  // With an empty queue the script answers Cancel, so Retry shows that the queued answer made its
  // way back to the worker.
  ui.queueAnswer(platform::Answer::Retry);
  std::atomic<int> answer{-1};
  std::thread worker([&] {
    answer = static_cast<int>(
        ui.messageBox("no meter found\nretry?", "Velquor", platform::Buttons::RetryCancel));
  });
  ASSERT_TRUE(waitUntil([&] { return answer.load() != -1; }, 5s));
  worker.join();
  EXPECT_EQ(answer.load(), static_cast<int>(platform::Answer::Retry));
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_TRUE(ui.boxes()[0].onUiThread);
  EXPECT_EQ(ui.boxes()[0].text, "no meter found\nretry?");

  // At program end a worker's question gets Cancel without a box.
  hand.shutdown();
  EXPECT_EQ(ui.messageBox("again?", "Velquor", platform::Buttons::RetryCancel),
            platform::Answer::Cancel);
  // Cancel alone would prove little, as the emptied script gives it too; the unchanged count shows
  // that no box was asked for.
  EXPECT_EQ(ui.boxes().size(), 1u);
}

TEST(QtUiText, CatalogueTextsAreUtf8AndOtherBytesAreLatin1) {
  // C3 A4 is a valid UTF-8 pair and becomes one letter. The lone B0 below is not valid UTF-8, so
  // it is read as the Latin-1 degree sign.
  EXPECT_EQ(platform::fromUiText("Graphen \xC3\xA4ndern"), QString::fromUtf8("Graphen ändern"));
  // The literal is split because C is a hex digit and would otherwise be taken into the \xB0
  // escape.
  EXPECT_EQ(platform::fromUiText("12.5 \xB0"
                                 "C"),
            QString::fromUtf8("12.5 °C"));
}

TEST(QtUiTimer, TicksUntilStoppedAndReportsWhetherItRan) {
  qtApp();
  platform::QtUiTimer timer;
  int ticks = 0;
  // An interval of 0 is refused.
  EXPECT_FALSE(timer.start(0, [&] { ++ticks; }));
  ASSERT_TRUE(timer.start(10, [&] { ++ticks; }));
  EXPECT_TRUE(timer.running());
  ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }, 2s));
  EXPECT_TRUE(timer.stop());
  EXPECT_FALSE(timer.stop());
  const int seen = ticks;
  // Time enough for about four more ticks of 10 ms if the timer were still running.
  processEvents(40ms);
  EXPECT_EQ(ticks, seen);
}

}  // namespace
}  // namespace vq::testing
