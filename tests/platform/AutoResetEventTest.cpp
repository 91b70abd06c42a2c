#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/AutoResetEvent.h"

using namespace std::chrono_literals;
using vq::platform::AutoResetEvent;

namespace {

TEST(AutoResetEvent, OneSetReleasesExactlyOneOfTwoWaiters) {
  AutoResetEvent event;
  std::atomic<int> released{0};
  auto waiter = [&] {
    if (event.wait(300ms)) ++released;
  };
  std::thread a(waiter), b(waiter);
  event.set();
  a.join();
  b.join();
  EXPECT_EQ(released.load(), 1);
  EXPECT_FALSE(event.isSet());
}

TEST(AutoResetEvent, SetWakesABlockedWaiter) {
  AutoResetEvent event;
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    event.wait();
    done = true;
  });
  event.set();
  waiter.join();
  EXPECT_TRUE(done.load());
}

TEST(AutoResetEvent, TimesOutAndDoesNotCountSets) {
  AutoResetEvent event;
  EXPECT_FALSE(event.wait(20ms));
  EXPECT_FALSE(event.wait(-5ms));
  event.set();
  event.set();  // an event, not a semaphore: still one release
  EXPECT_TRUE(event.isSet());
  EXPECT_TRUE(event.wait(0ms));
  EXPECT_FALSE(event.isSet());
  EXPECT_FALSE(event.wait(0ms));
  event.set();
  event.reset();
  EXPECT_FALSE(event.wait(0ms));
  event.set();
  EXPECT_TRUE(event.wait(std::chrono::milliseconds::max()));
}

}  // namespace
