// Replaces the global operator new and delete for the whole core test program: the counters only
// count while armed, so every other test is unaffected.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "EvaluationFakes.h"
#include "core/Evaluation.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/MessageQueue.h"
#include "tests/PrintLanguage.h"

namespace {

std::atomic<bool> gArmed{false};
std::atomic<long> gAllocations{0};

void* countedAlloc(std::size_t size) {
  if (gArmed.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

// Out of line so that the compiler does not pair an inlined free() with a new expression.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = countedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = countedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return countedAlloc(size);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace vq {
namespace {

using evaltest::assign;
using evaltest::graphOf;

// Counts posts without storing them, so the bus itself allocates nothing.
class CountingBus : public platform::MessageBus {
 public:
  bool post(platform::ReceiverId target, platform::Message m) override {
    ++posts[static_cast<int>(target)][m.index()];
    return true;
  }
  intptr_t send(platform::ReceiverId, platform::Message) override { return 0; }
  template <class T>
  long of(WindowId target) const {
    return posts[static_cast<int>(target)][platform::Message(T{}).index()];
  }
  long posts[static_cast<int>(WindowId::Count)][std::variant_size_v<platform::Message>] = {};
};

// Formats each run into a fixed buffer, as a line writer would, and fails every other write.
class BufferSink : public RecordingSink {
 public:
  bool isRecording() const override { return true; }
  bool writeRun(const SampleTime& time, const Readings& readings) override {
    std::snprintf(line, sizeof line, "M %d %d %d %d %d", static_cast<int>(time.seconds),
                  readings[0].mantissa, readings[1].mantissa, readings[2].mantissa,
                  readings[3].mantissa);
    return (++runs % 2) == 0;
  }
  char line[128] = {};
  int runs = 0;
};

class EvaluationAllocation : public ::testing::TestWithParam<Language> {};

// German matters: its "Invalid Value" text is longer than a short string.
INSTANTIATE_TEST_SUITE_P(BothLanguages, EvaluationAllocation,
                         ::testing::Values(Language::German, Language::English),
                         [](const auto& info) {
                           return std::string(info.param == Language::German ? "German"
                                                                             : "English");
                         });

TEST_P(EvaluationAllocation, SteadyRunsAllocateNothing) {
  Tables tables;
  ASSERT_TRUE(tables.ring.allocate(2000));
  CountingBus bus;
  ViewRouter views{bus};
  evaltest::FixedClock clock;
  Catalogue catalogue;
  catalogue.applyLanguage(GetParam());
  int32_t updateRateMs = 500;
  Evaluator evaluator(tables, views, clock, catalogue, updateRateMs);
  BufferSink sink;
  evaluator.setRecordingSink(&sink);
  tables.chartViewExists = true;

  assign(tables, 0, meter::Metrix35, evaltest::kDcVolts);
  assign(tables, 1, meter::Metrix45, evaltest::kM45Volts);
  assign(tables, 2, meter::Vc506, evaltest::kVcVolts);
  assign(tables, 3, meter::Gdm705, evaltest::kGdmVolts);
  tables.graphs = {graphOf(0),
                   graphOf(1, op::Add, 2),
                   graphOf(2, op::Mul, 3),
                   graphOf(3, op::Div, 0),
                   graphOf(0, op::Sub, 1, op::Mul, 2),
                   graphOf(1),
                   graphOf(2),
                   graphOf(3, op::None, kNoSource, op::Add, 1)};
  tables.ring.appendMarker(clock.time, updateRateMs);
  for (int i = 0; i < 2100; ++i) evaluator.onEvaluate();  // warm-up, and the ring is full
  ASSERT_EQ(tables.ring.count(), 2000);

  // Steady runs with unit rebuilds, mode changes that invalidate port 0 (other graphs keep the
  // history), an all-invalid run with its status text, and failing recording writes.
  gArmed = true;
  for (int i = 0; i < 200; ++i) {
    tables.unitsDirty = true;
    const bool ac = (i / 4) % 2 == 1;
    evaltest::setFrame(tables, 0, ac ? evaltest::kAcVolts : evaltest::kDcVolts);
    evaltest::setFrame(tables, 3, ac ? evaltest::kGdmAcVolts : evaltest::kGdmVolts);
    if (i == 100) {
      for (int p = 0; p < kPortCount; ++p) evaltest::setFrame(tables, p, evaltest::kOverload);
    }
    if (i == 101) {
      evaltest::setFrame(tables, 1, evaltest::kM45Volts);
      evaltest::setFrame(tables, 2, evaltest::kVcVolts);
    }
    ++clock.time.seconds;
    evaluator.onEvaluate();
  }
  gArmed = false;

  EXPECT_EQ(gAllocations.load(), 0);
  // The runs did what the test claims: redraws, write errors, a status text, full ring.
  namespace msg = platform::msg;
  EXPECT_GE(bus.of<msg::Redraw>(WindowId::ChartView), 199);
  EXPECT_GE(bus.of<msg::WriteError>(WindowId::ChartView), 99);
  EXPECT_GE(bus.of<msg::StatusText>(WindowId::ChartView), 2);
  EXPECT_EQ(tables.ring.count(), 2000);
  EXPECT_STREQ(tables.graphs[0].unitText, "V~");
}

// The program's own queue: once warmed up, the posts of a run and their dispatch reuse their
// nodes.
TEST(EvaluationAllocation, RunsThroughTheMessageQueueAllocateNothingOnceWarm) {
  struct Handler : platform::MessageHandler {
    intptr_t handleMessage(const platform::Message&) override {
      ++handled;
      return 1;
    }
    long handled = 0;
  } handler;
  platform::MessageQueue queue;
  ViewRouter views{queue};
  int wakes = 0;
  queue.setWakeUp([&wakes] { ++wakes; });
  for (int w = 0; w < static_cast<int>(WindowId::Count); ++w)
    queue.registerWindow(static_cast<WindowId>(w), &handler);
  Tables tables;
  ASSERT_TRUE(tables.ring.allocate(2000));
  evaltest::FixedClock clock;
  Catalogue catalogue;
  catalogue.applyLanguage(Language::German);
  int32_t updateRateMs = 500;
  Evaluator evaluator(tables, views, clock, catalogue, updateRateMs);
  tables.chartViewExists = true;
  assign(tables, 0, meter::Metrix35, evaltest::kDcVolts);
  assign(tables, 3, meter::Gdm705, evaltest::kGdmVolts);
  tables.graphs[0] = graphOf(0);
  tables.graphs[1] = graphOf(3, op::Sub, 0);
  tables.ring.appendMarker(clock.time, updateRateMs);
  auto run = [&](int i) {
    // Every tenth run all ports are invalid, which posts the status text as well.
    const bool invalid = i % 10 == 0;
    evaltest::setFrame(tables, 0, invalid ? evaltest::kOverload : evaltest::kDcVolts);
    evaltest::setFrame(tables, 3, invalid ? evaltest::kOverload : evaltest::kGdmVolts);
    ++clock.time.seconds;
    evaluator.onEvaluate();
    queue.dispatchPending();
  };
  for (int i = 0; i < 50; ++i) run(i);

  const long before = handler.handled;
  gAllocations = 0;
  gArmed = true;
  for (int i = 0; i < 200; ++i) run(i);
  gArmed = false;

  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_GE(handler.handled - before, 200);
  EXPECT_GT(wakes, 0);
}

}  // namespace
}  // namespace vq
