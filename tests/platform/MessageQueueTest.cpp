#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "displays/WindowId.h"
#include "platform/MessageQueue.h"
#include "platform/testing/MessagePrint.h"

using namespace std::chrono_literals;
using namespace vq::platform;
using vq::WindowId;

namespace {

// A message that carries a number, so that a test can tell its messages apart.
Message tagged(int32_t tag) { return msg::ViewResize{tag, 0}; }
Message taggedSetup(int32_t tag) { return msg::XySetup{tag, 0}; }
intptr_t tagOf(const Message& m) {
  if (const auto* r = std::get_if<msg::ViewResize>(&m)) return r->width;
  if (const auto* s = std::get_if<msg::XySetup>(&m)) return s->width;
  return -1;
}

class Recorder : public MessageHandler {
 public:
  intptr_t handleMessage(const Message& message) override {
    got.push_back(message);
    threads.push_back(std::this_thread::get_id());
    if (onMessage) onMessage(message);
    return tagOf(message) * 10;
  }
  std::vector<Message> got;
  std::vector<std::thread::id> threads;
  std::function<void(const Message&)> onMessage;
};

// A queue with two windows and a wake-up that a test can wait for.
struct Bus {
  Bus() {
    queue.registerWindow(WindowId::MainFrame, &frame);
    queue.registerWindow(WindowId::ChartView, &chart);
    queue.setWakeUp([this] { ++wakeUps; });
  }
  // Waits until the n-th message is in the queue (a worker's post or send).
  void waitWakeUps(int n) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (wakeUps.load() < n && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_GE(wakeUps.load(), n) << "nothing was queued";
  }

  MessageQueue queue;
  Recorder frame, chart;
  std::atomic<int> wakeUps{0};
};

TEST(MessageQueue, PostedMessagesArriveInOrderOnDispatch) {
  Bus bus;
  EXPECT_TRUE(bus.queue.post(WindowId::MainFrame, tagged(1)));
  EXPECT_TRUE(bus.queue.post(WindowId::ChartView, taggedSetup(2)));
  EXPECT_TRUE(bus.queue.post(WindowId::MainFrame, tagged(3)));
  EXPECT_TRUE(bus.frame.got.empty());
  EXPECT_EQ(bus.wakeUps.load(), 3);

  std::vector<intptr_t> order;
  bus.frame.onMessage = bus.chart.onMessage = [&](const Message& m) { order.push_back(tagOf(m)); };
  EXPECT_EQ(bus.queue.dispatchPending(), 3);
  EXPECT_EQ(order, (std::vector<intptr_t>{1, 2, 3}));
  EXPECT_EQ(bus.frame.got[1], tagged(3));
  EXPECT_EQ(bus.chart.got[0], taggedSetup(2));
  EXPECT_EQ(bus.queue.dispatchPending(), 0);
}

TEST(MessageQueue, MessagesPostedByHandlersFollowInTheSameDispatch) {
  Bus bus;
  std::vector<intptr_t> order;
  bus.frame.onMessage = [&](const Message& m) {
    order.push_back(tagOf(m));
    if (tagOf(m) == 1) bus.queue.post(WindowId::MainFrame, tagged(3));
  };
  bus.queue.post(WindowId::MainFrame, tagged(1));
  bus.queue.post(WindowId::MainFrame, tagged(2));
  EXPECT_EQ(bus.queue.dispatchPending(), 3);
  EXPECT_EQ(order, (std::vector<intptr_t>{1, 2, 3}));
}

TEST(MessageQueue, AHandlerThatRepostsItselfDoesNotHoldTheUiThread) {
  Bus bus;
  bus.frame.onMessage = [&](const Message& m) { bus.queue.post(WindowId::MainFrame, m); };
  bus.queue.post(WindowId::MainFrame, msg::Playback{});
  EXPECT_EQ(bus.queue.dispatchPending(), 1 + MessageQueue::kLateMessageLimit);
  EXPECT_EQ(bus.queue.dispatchPending(), 1 + MessageQueue::kLateMessageLimit);
}

TEST(MessageQueue, SendFromAWorkerBlocksUntilTheUiThreadHandledIt) {
  Bus bus;
  std::atomic<bool> returned{false};
  intptr_t result = 0;
  std::thread worker([&] {
    result = bus.queue.send(WindowId::ChartView, tagged(7));
    returned = true;
  });
  bus.waitWakeUps(1);
  EXPECT_FALSE(returned.load());  // it cannot return before the message was dispatched
  EXPECT_EQ(bus.queue.dispatchPending(), 1);
  worker.join();
  EXPECT_EQ(result, 70);
  ASSERT_EQ(bus.chart.threads.size(), 1u);
  EXPECT_EQ(bus.chart.threads[0], std::this_thread::get_id());
}

TEST(MessageQueue, SendOnTheUiThreadRunsAtOnceAheadOfQueuedMessages) {
  Bus bus;
  bus.queue.post(WindowId::ChartView, msg::NewSample{});
  EXPECT_EQ(bus.queue.send(WindowId::ChartView, tagged(4)), 40);
  ASSERT_EQ(bus.chart.got.size(), 1u);
  EXPECT_EQ(bus.chart.got[0], tagged(4));
  EXPECT_EQ(bus.queue.dispatchPending(), 1);
  EXPECT_EQ(bus.chart.got[1], Message(msg::NewSample{}));
}

TEST(MessageQueue, ShutdownReleasesABlockedSenderWithZero) {
  Bus bus;
  intptr_t result = -1;
  std::thread worker([&] { result = bus.queue.send(WindowId::MainFrame, tagged(5)); });
  bus.waitWakeUps(1);
  bus.queue.shutdown();
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(bus.queue.dispatchPending(), 0);
  EXPECT_TRUE(bus.frame.got.empty());
  EXPECT_FALSE(bus.queue.post(WindowId::MainFrame, msg::Start{}));
  EXPECT_EQ(bus.queue.send(WindowId::MainFrame, tagged(1)), 0);
}

TEST(MessageQueue, UnregisteredWindowsReceiveNothing) {
  Bus bus;
  EXPECT_FALSE(bus.queue.post(WindowId::BarGraph, msg::Redraw{}));
  EXPECT_FALSE(bus.queue.post(static_cast<WindowId>(99), msg::Redraw{}));
  EXPECT_FALSE(bus.queue.post(static_cast<WindowId>(-1), msg::Redraw{}));
  EXPECT_EQ(bus.queue.send(WindowId::BarGraph, tagged(1)), 0);
  intptr_t fromWorker = -1;
  std::thread([&] { fromWorker = bus.queue.send(WindowId::XYDisplay, tagged(1)); }).join();
  EXPECT_EQ(fromWorker, 0);
  EXPECT_FALSE(bus.queue.isRegistered(WindowId::BarGraph));
  EXPECT_TRUE(bus.queue.isRegistered(WindowId::ChartView));
}

TEST(MessageQueue, UnregisteringDropsQueuedMessagesAndReleasesTheirSenders) {
  Bus bus;
  bus.queue.post(WindowId::ChartView, tagged(1));
  bus.queue.post(WindowId::MainFrame, tagged(2));
  intptr_t result = -1;
  std::thread worker([&] { result = bus.queue.send(WindowId::ChartView, tagged(3)); });
  bus.waitWakeUps(3);
  bus.queue.unregisterWindow(WindowId::ChartView);
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(bus.queue.dispatchPending(), 1);
  EXPECT_TRUE(bus.chart.got.empty());
  EXPECT_EQ(bus.frame.got.size(), 1u);
}

TEST(MessageQueue, PostedTextIsOwnedByTheMessage) {
  Bus bus;
  char text[32];
  std::strcpy(text, "Port 1 fehlt");
  bus.queue.post(WindowId::ChartView, msg::StatusBox{text});
  std::strcpy(text, "overwritten");
  std::string reused = "first";
  bus.queue.post(WindowId::ChartView, msg::StatusText{reused});
  reused = "second";
  bus.queue.dispatchPending();
  ASSERT_EQ(bus.chart.got.size(), 2u);
  EXPECT_EQ(bus.chart.got[0], Message(msg::StatusBox{"Port 1 fehlt"}));
  EXPECT_EQ(bus.chart.got[1], Message(msg::StatusText{"first"}));
}

TEST(MessageQueue, ConcurrentSendersEachGetTheirOwnResult) {
  Bus bus;
  bus.queue.setWakeUp({});
  constexpr int kThreads = 4, kSends = 200;
  std::atomic<int> wrong{0}, finished{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int k = 0; k < kSends; ++k) {
        const intptr_t w = t * 1000 + k;
        if (bus.queue.send(WindowId::MainFrame, tagged(w)) != w * 10) ++wrong;
        bus.queue.post(WindowId::ChartView, tagged(w));
      }
      ++finished;
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (finished.load() < kThreads && std::chrono::steady_clock::now() < deadline) {
    bus.queue.dispatchPending();
    std::this_thread::yield();
  }
  bus.queue.dispatchPending();
  bus.queue.shutdown();  // releases any sender left if the deadline passed
  for (auto& w : workers) w.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(bus.frame.got.size(), static_cast<std::size_t>(kThreads * kSends));
  EXPECT_EQ(bus.chart.got.size(), static_cast<std::size_t>(kThreads * kSends));
}

TEST(MessageQueue, AThrowingHandlerStillReleasesItsSender) {
  Bus bus;
  bus.frame.onMessage = [](const Message&) { throw std::runtime_error("handler failed"); };
  intptr_t result = -1;
  std::thread worker([&] { result = bus.queue.send(WindowId::MainFrame, tagged(2)); });
  bus.waitWakeUps(1);
  EXPECT_THROW(bus.queue.dispatchPending(), std::runtime_error);
  worker.join();
  EXPECT_EQ(result, 0);
}

TEST(MessageQueue, DispatchOffTheUiThreadDoesNothing) {
  Bus bus;
  bus.queue.post(WindowId::MainFrame, msg::Evaluate{});
  int handled = -1;
  std::thread([&] { handled = bus.queue.dispatchPending(); }).join();
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(bus.queue.dispatchPending(), 1);
}

}  // namespace

namespace {

// The executor's work runs on the UI thread in line with the messages around it, a worker's too;
// an owner's work that has not run is dropped by cancel, and nothing is queued after shutdown.
TEST(MessageQueue, WorkRunsInLineWithTheMessagesAndIsDroppedForItsOwner) {
  Bus bus;
  std::vector<intptr_t> order;
  bus.frame.onMessage = [&](const Message& m) { order.push_back(tagOf(m)); };
  int owner = 0, other = 0;
  std::thread::id ranOn;
  bus.queue.post(WindowId::MainFrame, tagged(1));
  std::thread worker([&] {
    bus.queue.post(&other, [&] {
      order.push_back(2);
      ranOn = std::this_thread::get_id();
    });
  });
  worker.join();
  bus.queue.post(WindowId::MainFrame, tagged(3));
  bus.queue.post(&owner, [&] { order.push_back(4); });
  bus.queue.post(&other, [&] { order.push_back(5); });
  bus.queue.post(WindowId::MainFrame, tagged(6));
  bus.queue.cancel(&owner);
  EXPECT_EQ(bus.queue.dispatchPending(), 5);
  EXPECT_EQ(order, (std::vector<intptr_t>{1, 2, 3, 5, 6}));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(bus.wakeUps.load(), 6);

  bus.queue.post(&owner, [&] { order.push_back(7); });
  bus.queue.unregisterWindow(WindowId::MainFrame);  // work belongs to no window
  EXPECT_EQ(bus.queue.dispatchPending(), 1);
  EXPECT_EQ(order.back(), 7);

  bus.queue.shutdown();
  EXPECT_FALSE(bus.queue.post(&owner, [&] { order.push_back(8); }));
  EXPECT_EQ(bus.queue.dispatchPending(), 0);
}

}  // namespace
