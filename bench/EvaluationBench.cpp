// One evaluation run with four meters and eight graphs, and the ring append on a full ring of a
// million slots. The evaluation runs on the user-interface thread at every poll cycle.

#include <benchmark/benchmark.h>

#include <cstring>

#include "core/Catalogue.h"
#include "core/Evaluation.h"
#include "core/Tables.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"

namespace {

using namespace vq;

class CountingBus : public platform::MessageBus {
 public:
  bool post(platform::ReceiverId, platform::Message m) override {
    posts += static_cast<long>(m.index()) + 1;
    return true;
  }
  intptr_t send(platform::ReceiverId, platform::Message) override { return 0; }
  long posts = 0;
};

class TickingClock : public platform::Clock {
 public:
  SampleTime now() override {
    ++time.seconds;
    return time;
  }
  LocalTime toLocal(int32_t) override { return {}; }
  SampleTime time{1000000, 0, -60, 0};
};

Frame frameOf(const char* text) {
  Frame f{};
  std::memcpy(f.data(), text, std::strlen(text));
  return f;
}

GraphRecord graphOf(int32_t s1, int32_t op1 = op::None, int32_t s2 = kNoSource,
                    int32_t op2 = op::None, int32_t s3 = kNoSource) {
  GraphRecord g;
  g.slotFree = false;
  g.source[0] = s1;
  g.source[1] = s2;
  g.source[2] = s3;
  g.operation[0] = op1;
  g.operation[1] = op2;
  g.correctionOp[0] = op::Mul;
  g.correction[0] = 2.0f;
  return g;
}

void setUp(Tables& tables, int32_t capacity) {
  const struct {
    int8_t type;
    const char* frame;
  } ports[kPortCount] = {
      {meter::Metrix35, "DC -1.234  mV\r"},
      {meter::Metrix45, "DC 1.2345 V  \r"},
      {meter::Vc506, "DC -1.234 A\r"},
      {meter::Gdm705, "A@ 1.234 VD            "},
  };
  for (int p = 0; p < kPortCount; ++p) {
    tables.ports[p].meterType = ports[p].type;
    tables.ports[p].countRange = countRangeOf(ports[p].type);
    tables.ports[p].frame = frameOf(ports[p].frame);
  }
  tables.graphs = {graphOf(0),
                   graphOf(1, op::Add, 3),
                   graphOf(1, op::Mul, 2),
                   graphOf(3, op::Div, 2),
                   graphOf(0, op::Sub, 1, op::Mul, 2),
                   graphOf(1, op::Div, 2, op::Add, 3),
                   graphOf(2),
                   graphOf(3, op::None, kNoSource, op::Add, 1)};
  tables.chartViewExists = true;
  tables.ring.allocate(capacity);
  tables.ring.appendMarker(SampleTime{}, 500);
}

// `unitsDirty` each run adds the unit rebuild and its three redraw posts.
void evaluate(benchmark::State& state, int32_t capacity, bool rebuildUnits) {
  Tables tables;
  setUp(tables, capacity);
  CountingBus bus;
  ViewRouter views{bus};
  TickingClock clock;
  Catalogue catalogue;
  const int32_t updateRateMs = 500;
  Evaluator evaluator(tables, views, clock, catalogue, updateRateMs);
  // A full ring: filled by runs where that is quick, else declared full over the empty slots.
  for (int i = 0; i < 2010; ++i) evaluator.onEvaluate();
  if (tables.ring.count() < capacity)
    tables.ring.setPositionAndCount(tables.ring.position(), capacity);

  for (auto _ : state) {
    for (PortRecord& p : tables.ports) p.frameReady.store(true, std::memory_order_release);
    tables.unitsDirty = rebuildUnits;
    evaluator.onEvaluate();
  }
  benchmark::DoNotOptimize(bus.posts);
  if (tables.ring.count() != capacity) state.SkipWithError("ring not full");
}
BENCHMARK_CAPTURE(evaluate, FourPortsEightGraphs, 2000, false);
BENCHMARK_CAPTURE(evaluate, WithUnitRebuild, 2000, true);
BENCHMARK_CAPTURE(evaluate, MillionSlotRing, 1000000, false);

// The ring append alone (beginSample and advance), as the evaluation does it: the marker rule, the
// slot, the graph values.
void appendSampleFullRing(benchmark::State& state) {
  Tables tables;
  setUp(tables, kMaxCapacity);
  SampleRing& ring = tables.ring;
  ring.setPositionAndCount(0, ring.capacity());  // full from the start
  SampleTime t{};
  for (auto _ : state) {
    ++t.seconds;
    SampleRecord& s = ring.beginSample();
    s.kind = entry::Sample;
    s.time = t;
    for (int p = 0; p < kPortCount; ++p) {
      s.portValid[p] = true;
      s.portValue[p] = static_cast<float>(t.seconds + p) * pow10f(-3);
    }
    graphValues(tables.graphs, s);
    ring.advance();
  }
  benchmark::DoNotOptimize(ring.slot(0));
}
BENCHMARK(appendSampleFullRing);

}  // namespace
