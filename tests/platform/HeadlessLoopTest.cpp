// The headless user-interface loop: messages from other threads, timers, and the ways it ends
// (quit from another thread or a signal handler, a condition, a time limit). Waits are generous;
// nothing here measures speed.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "displays/WindowId.h"
#include "platform/HeadlessLoop.h"
#include "platform/MessageQueue.h"

namespace vq::platform {
namespace {

using std::chrono::milliseconds;

struct Counter : MessageHandler {
  intptr_t handleMessage(const Message& m) override {
    ++count;
    if (const auto* r = std::get_if<msg::ViewResize>(&m)) last = r->width;
    onMessage();
    return 7;
  }
  int count = 0;
  intptr_t last = 0;
  std::function<void()> onMessage = [] {};
};

TEST(HeadlessLoopTest, HandlesMessagesPostedAndSentFromOtherThreads) {
  MessageQueue queue;
  HeadlessLoop loop(queue);
  Counter frame;
  queue.registerWindow(WindowId::MainFrame, &frame);
  intptr_t sendResult = 0;
  std::thread worker([&] {
    for (int i = 1; i <= 50; ++i) queue.post(WindowId::MainFrame, msg::ViewResize{i, 0});
    sendResult = queue.send(WindowId::MainFrame, msg::ViewResize{99, 0});
    loop.quit();
  });
  loop.run();
  worker.join();
  EXPECT_EQ(sendResult, 7);
  EXPECT_EQ(frame.count, 51);
  EXPECT_EQ(frame.last, 99);
}

TEST(HeadlessLoopTest, TimersTickUntilStoppedAndCanBeRestarted) {
  MessageQueue queue;
  HeadlessLoop loop(queue);
  auto fast = loop.makeTimer();
  auto slow = loop.makeTimer();
  int fastTicks = 0, slowTicks = 0;
  EXPECT_FALSE(fast->stop());  // not running yet
  ASSERT_TRUE(fast->start(5, [&] {
    if (++fastTicks == 3) fast->stop();
  }));
  ASSERT_TRUE(slow->start(40, [&] { ++slowTicks; }));
  EXPECT_TRUE(loop.runUntil([&] { return slowTicks >= 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(fastTicks, 3);
  EXPECT_FALSE(fast->running());
  EXPECT_TRUE(slow->running());

  // A tick may restart its own timer with another period and callback.
  int restarted = 0;
  ASSERT_TRUE(fast->start(5, [&] { fast->start(5, [&] { ++restarted; }); }));
  EXPECT_TRUE(loop.runUntil([&] { return restarted >= 2; }, std::chrono::seconds(10)));
  EXPECT_FALSE(fast->start(0, [] {}));
}

TEST(HeadlessLoopTest, RunUntilEndsAtTheLimitWhenNothingHappens) {
  MessageQueue queue;
  HeadlessLoop loop(queue);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(loop.runUntil([] { return false; }, milliseconds(50)));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, milliseconds(50));
}

TEST(HeadlessLoopTest, QuitBeforeRunEndsItAtOnce) {
  MessageQueue queue;
  HeadlessLoop loop(queue);
  auto timer = loop.makeTimer();
  int ticks = 0;
  timer->start(1, [&] { ++ticks; });
  loop.quit();
  loop.run();
  EXPECT_TRUE(loop.quitRequested());
  EXPECT_EQ(ticks, 0);
}

std::atomic<HeadlessLoop*> signalledLoop{nullptr};
extern "C" void quitOnSignal(int) {
  if (HeadlessLoop* loop = signalledLoop.load()) loop->quit();
}

TEST(HeadlessLoopTest, QuitFromASignalHandlerEndsTheLoop) {
  MessageQueue queue;
  HeadlessLoop loop(queue);
  signalledLoop = &loop;
  struct sigaction action {
  }, old{};
  action.sa_handler = quitOnSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
  const pthread_t self = pthread_self();
  std::thread raiser([self] {
    std::this_thread::sleep_for(milliseconds(30));
    pthread_kill(self, SIGUSR1);  // arrives while the loop waits in poll()
  });
  loop.run();
  raiser.join();
  sigaction(SIGUSR1, &old, nullptr);
  signalledLoop = nullptr;
  EXPECT_TRUE(loop.quitRequested());
}

}  // namespace
}  // namespace vq::platform
