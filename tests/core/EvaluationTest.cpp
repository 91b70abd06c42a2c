/*
 * Drives the evaluator with scripted meter frames and checks what ends up in the ring, the port
 * and graph records, the posts to the windows and the recording sink. A test assigns meters and
 * graphs, then each cycle stores frame texts in the ports, moves the fixed clock on and evaluates
 * once. Evaluator and tests share the same tables, so inputs are set and results read there
 * directly. Posts pile up in the bus until taken, so a test that checks exact posts first takes
 * and drops those of its setup runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EvaluationFakes.h"
#include "core/Evaluation.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"

namespace vq {
namespace {

using evaltest::assign;
using evaltest::graphOf;
using evaltest::Posted;
using evaltest::setFrame;
namespace msg = platform::msg;

Posted update(WindowId target, platform::Message message) { return {target, message}; }
Posted status(const char* text) { return {WindowId::ChartView, msg::StatusText{text}}; }

// A running measurement: the series marker is in the ring before the first evaluation.
class EvaluationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The marker occupies entry 0, so the first sample becomes entry 1 and the count is 2 after
    // one valid run.
    tables.ring.appendMarker(clock.time, updateRateMs);
    tables.chartViewExists = true;
  }
  const SampleRecord& newest() const { return tables.ring.entry(tables.ring.count() - 1); }
  // One cycle: every assigned port delivers its next frame, then the evaluation runs.
  void run(std::initializer_list<std::pair<int, const char*>> frames = {}) {
    // A port that is not listed keeps its old frame text, and the evaluation decodes that text
    // again. A plain run() therefore counts as one more identical frame, which the mode change
    // tests rely on.
    for (const auto& [port, text] : frames) setFrame(tables, port, text);
    ++clock.time.seconds;
    evaluator.onEvaluate();
  }
  std::vector<Posted> takePosts() {
    // A moved-from vector is valid but its content is unspecified, so the clear() below is what
    // guarantees that the next posts start from an empty list.
    std::vector<Posted> posts = std::move(bus.posts);
    bus.posts.clear();
    return posts;
  }

  Tables tables;
  evaltest::RecordingBus bus;
  ViewRouter views{bus};
  evaltest::FixedClock clock;
  Catalogue catalogue;
  int32_t updateRateMs = 1000;
  // Members are initialised in the order of declaration, so the evaluator must stay below
  // everything its initialiser names, just as the bus must stay above the views.
  Evaluator evaluator{tables, views, clock, catalogue, updateRateMs};
};

TEST_F(EvaluationTest, InvalidPortIsMissingFromTheSample) {
  assign(tables, 0, meter::Metrix35, evaltest::kDcMilliVolts);
  assign(tables, 1, meter::Metrix35, evaltest::kOverload);
  tables.ports[3].frame = evaltest::frameOf(evaltest::kDcVolts);  // not assigned: never decoded
  tables.ports[3].frameReady = true;
  tables.graphs[0] = graphOf(0);
  tables.graphs[1] = graphOf(1);
  tables.graphs[2] = graphOf(0, op::Add, 1);
  tables.graphs[3] = graphOf(3);
  // position() is the slot the next sample goes into. The planted 42 survives the run, because an
  // invalid port only gets its flag cleared and its old value stays. Readers must test portValid
  // before they use portValue.
  tables.ring.slot(tables.ring.position()).portValue[1] = 42.0f;  // an old entry's value

  run();

  EXPECT_EQ(tables.ring.count(), 2);
  const SampleRecord& s = newest();
  EXPECT_EQ(s.kind, entry::Sample);
  EXPECT_EQ(s.time.seconds, clock.time.seconds);
  EXPECT_EQ(s.time.millis, clock.time.millis);
  EXPECT_TRUE(s.portValid[0]);
  // "-1.234  mV" gives mantissa -1234; three decimals and the milli prefix make the exponent -6.
  // The expectation repeats this float calculation, so an exact comparison works.
  EXPECT_EQ(s.portValue[0], -1234.0f * pow10f(-6));
  EXPECT_FALSE(s.portValid[1]);
  EXPECT_EQ(s.portValue[1], 42.0f);
  EXPECT_FALSE(s.portValid[3]);
  // A graph is valid only if all its sources are: graph 2 adds ports 0 and 1 and fails because of
  // port 1, and graph 3 fails because port 3 has no meter.
  const bool valid[4] = {true, false, false, false};
  for (int g = 0; g < 4; ++g) EXPECT_EQ(s.graphValid[g], valid[g]) << g;
  EXPECT_EQ(s.graphValue[0], s.portValue[0]);
  // This includes port 3, whose flag was set although it has no meter.
  for (const PortRecord& p : tables.ports) EXPECT_FALSE(p.frameReady);
}

TEST_F(EvaluationTest, EveryDecoderFeedsTheSample) {
  assign(tables, 0, meter::Metrix375, evaltest::kDcVolts);
  assign(tables, 1, meter::Metrix45, evaltest::kM45Volts);
  assign(tables, 2, meter::Vc506, evaltest::kVcVolts);
  assign(tables, 3, meter::Gdm705, evaltest::kGdmVolts);
  run();
  const SampleRecord& s = newest();
  // The exponent follows the decimals of each frame: 1.2345 has four, so it becomes 12345 and -4,
  // while the others have three.
  const float expected[kPortCount] = {1500.0f * pow10f(-3), 12345.0f * pow10f(-4),
                                      -1234.0f * pow10f(-3), 1234.0f * pow10f(-3)};
  for (int p = 0; p < kPortCount; ++p) {
    EXPECT_TRUE(s.portValid[p]) << p;
    EXPECT_EQ(s.portValue[p], expected[p]) << p;
  }
}

TEST_F(EvaluationTest, NoValidValueShowsStatusTextInCurrentLanguage) {
  for (Language lang : {Language::German, Language::English}) {
    SCOPED_TRACE(static_cast<int>(lang));
    catalogue.applyLanguage(lang);
    assign(tables, 0, meter::Metrix35, evaltest::kOverload);
    assign(tables, 2, meter::Metrix35, evaltest::kOverload);
    evaltest::FakeSink sink;
    evaluator.setRecordingSink(&sink);
    // The second language continues on the same ring, so the counts are checked relative to this
    // value.
    const int32_t count = tables.ring.count();

    run();
    // Comparing the whole list also proves that a run without valid values posts nothing else. It
    // adds no sample and does not call the sink, yet it still consumes the frames.
    EXPECT_EQ(takePosts(), std::vector<Posted>{status(Catalogue::text(lang, Row::InvalidValue))});
    EXPECT_TRUE(evaluator.noValuesShown());
    EXPECT_EQ(tables.ring.count(), count);
    EXPECT_EQ(sink.runs, 0);
    EXPECT_FALSE(tables.ports[0].frameReady);

    run();  // still nothing: the text is shown again
    EXPECT_EQ(takePosts(), std::vector<Posted>{status(Catalogue::text(lang, Row::InvalidValue))});

    // Port 0 stays on overload; one valid port is enough to store a sample. Two spaces then
    // replace the status text, ahead of any other post.
    run({{2, evaltest::kDcVolts}});
    std::vector<Posted> posts = takePosts();
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.front(), status("  "));
    EXPECT_FALSE(evaluator.noValuesShown());
    EXPECT_EQ(tables.ring.count(), count + 1);
    EXPECT_EQ(sink.runs, 1);

    run();
    for (const Posted& p : takePosts())
      EXPECT_FALSE(std::holds_alternative<msg::StatusText>(p.message));
    // The sink lives only for this pass of the loop, so it must be detached before it is
    // destroyed.
    evaluator.setRecordingSink(nullptr);
  }
  // The loop compares the posts with the catalogue itself, so the actual wording is pinned here.
  EXPECT_STREQ(Catalogue::text(Language::German, Row::InvalidValue), "Ungültiger Wert");
  EXPECT_STREQ(Catalogue::text(Language::English, Row::InvalidValue), "Invalid Value");
}

TEST_F(EvaluationTest, NotificationsGoToTheRightWindowsInOrder) {
  assign(tables, 0, meter::Metrix35, evaltest::kOverload);
  tables.graphs[0] = graphOf(0);
  evaltest::FakeSink sink;
  evaluator.setRecordingSink(&sink);
  // An all-invalid run first, so that the next valid one has a status text to clear.
  run();
  takePosts();

  tables.unitsDirty = true;
  sink.writeSucceeds = false;
  run({{0, evaltest::kDcVolts}});
  const std::vector<Posted> expected = {
      status("  "),
      update(WindowId::BigTextPane, msg::Redraw{}),
      update(WindowId::ChartView, msg::Redraw{}),
      update(WindowId::XYDisplay, msg::Redraw{}),
      update(WindowId::ChartView, msg::WriteError{}),
      update(WindowId::ChartView, msg::NewSample{}),
      update(WindowId::BigTextPane, msg::NewSample{}),
      update(WindowId::BigView, msg::NewSample{}),
      update(WindowId::PointerMeter, msg::NewSample{}),
      update(WindowId::BarGraph, msg::NewSample{}),
      update(WindowId::XYDisplay, msg::NewSample{}),
  };
  EXPECT_EQ(takePosts(), expected);
  EXPECT_FALSE(tables.unitsDirty);
  EXPECT_STREQ(tables.graphs[0].unitText, "V");

  // Steady state, good write, no chart view: nothing to tell anyone.
  sink.writeSucceeds = true;
  // Only the posts stop; the sample is still stored. The final count of 3 is the marker plus two
  // valid runs, since the all-invalid run added nothing.
  tables.chartViewExists = false;
  run();
  EXPECT_EQ(takePosts(), std::vector<Posted>{});
  EXPECT_EQ(bus.sends, 0);
  EXPECT_EQ(tables.ring.count(), 3);
}

TEST_F(EvaluationTest, SinkGetsTheRunsTimeAndReadings) {
  assign(tables, 0, meter::Metrix35, evaltest::kDcMilliVolts);
  assign(tables, 1, meter::Metrix35, evaltest::kOverload);
  evaltest::FakeSink sink;
  evaluator.setRecordingSink(&sink);
  // One valid port is enough for a write, and the sink gets the readings of all ports with their
  // valid flags, as mantissa and exponent rather than as a float.
  run();
  ASSERT_EQ(sink.runs, 1);
  EXPECT_EQ(sink.lastTime.seconds, clock.time.seconds);
  EXPECT_EQ(sink.lastTime.tzMinutesWest, clock.time.tzMinutesWest);
  EXPECT_TRUE(sink.lastReadings[0].valid);
  EXPECT_EQ(sink.lastReadings[0].mantissa, -1234);
  EXPECT_EQ(sink.lastReadings[0].exponent, -6);
  EXPECT_FALSE(sink.lastReadings[1].valid);
  EXPECT_FALSE(sink.lastReadings[2].valid);

  sink.recording = false;  // closed: the writer is not asked
  run();
  EXPECT_EQ(sink.runs, 1);
  for (const Posted& p : takePosts())
    EXPECT_FALSE(std::holds_alternative<msg::WriteError>(p.message));
}

// Steady DC volts on port 0 (graph 0) and amperes on port 1 (graph 1), then a sequence of port 0
// frames. `graph1OnPort0Too` makes every graph depend on port 0, so an invalidation empties the
// ring.
struct ModeCase {
  // Becomes part of the generated test name, so only letters, digits and underscores are allowed.
  const char* name;
  std::vector<const char*> frames;
  char mode;
  const char* text;
  // True if the samples taken before the frames must lose port 0 and graph 0.
  bool invalidated;
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ModeTracking : public EvaluationTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTracking, ChangeNeedsTwoConsecutiveFrames) {
  const ModeCase& c = GetParam();
  assign(tables, 0, meter::Metrix35, evaltest::kDcVolts);
  assign(tables, 1, meter::Metrix35, evaltest::kDcAmps);
  tables.graphs[0] = graphOf(0);
  tables.graphs[1] = graphOf(1);
  for (int i = 0; i < 3; ++i) run({{0, evaltest::kDcVolts}, {1, evaltest::kDcAmps}});
  ASSERT_EQ(tables.ports[0].modeCode[0], 'D');
  ASSERT_STREQ(tables.graphs[0].unitText, "V");
  const int32_t before = tables.ring.count();
  takePosts();

  for (const char* f : c.frames) run({{0, f}, {1, evaltest::kDcAmps}});

  EXPECT_EQ(tables.ports[0].modeCode[0], c.mode);
  EXPECT_STREQ(tables.graphs[0].unitText, c.text);
  // The count grows by one per frame even when history is invalidated, because graph 1 still
  // depends on port 1 and keeps the ring from being reset.
  EXPECT_EQ(tables.ring.count(), before + static_cast<int32_t>(c.frames.size()));
  // The history taken before the change is dropped for port 0 only.
  const SampleRecord& old = tables.ring.entry(1);
  EXPECT_EQ(old.portValid[0], !c.invalidated);
  EXPECT_EQ(old.graphValid[0], !c.invalidated);
  EXPECT_TRUE(old.portValid[1]);
  EXPECT_TRUE(newest().graphValid[0]);
}

// AC, HF leaves D in force because HF replaces AC as the candidate and has been seen once; a
// second HF confirms it. Returning to DC drops the candidate. The volts to amperes case keeps the
// letter D, so a changed unit letter alone also invalidates.
INSTANTIATE_TEST_SUITE_P(
    Frames, ModeTracking,
    ::testing::Values(
        ModeCase{"dc_to_ac", {evaltest::kAcVolts, evaltest::kAcVolts}, 'A', "V~", true},
        ModeCase{"first_ac_only_a_candidate", {evaltest::kAcVolts}, 'D', "V", false},
        ModeCase{"single_flip_and_back",
                 {evaltest::kAcVolts, evaltest::kDcVolts, evaltest::kDcVolts},
                 'D',
                 "V",
                 false},
        ModeCase{
            "two_different_new_letters", {evaltest::kAcVolts, evaltest::kHfVolts}, 'D', "V", false},
        ModeCase{"second_new_letter_confirmed",
                 {evaltest::kAcVolts, evaltest::kHfVolts, evaltest::kHfVolts},
                 'H',
                 "V",
                 true},
        ModeCase{
            "unit_change_volts_to_amps", {evaltest::kDcAmps, evaltest::kDcAmps}, 'D', "A", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EvaluationTest, ConfirmedChangeOnOnlyPortResetsTheRingAndRedraws) {
  assign(tables, 0, meter::Metrix35, evaltest::kDcVolts);
  tables.graphs[0] = graphOf(0);
  for (int i = 0; i < 4; ++i) run();
  takePosts();

  run({{0, evaltest::kAcVolts}});
  // Marker, four DC samples and the candidate AC sample make 6: an unconfirmed frame is stored
  // without touching the history.
  EXPECT_EQ(tables.ring.count(), 6);
  auto redraws = [](const std::vector<Posted>& posts) {
    int n = 0;
    for (const Posted& p : posts) n += std::holds_alternative<msg::Redraw>(p.message);
    return n;
  };
  EXPECT_EQ(redraws(takePosts()), 0);  // only a candidate so far
  EXPECT_EQ(tables.ports[0].modeCode[0], 'D');

  // The same AC frame is evaluated again and confirms the change. No graph depends on another
  // port, so the ring starts afresh.
  run();
  EXPECT_EQ(redraws(takePosts()), 3);
  EXPECT_EQ(tables.ring.count(), 2);  // the marker of the reset and the first AC sample
  EXPECT_EQ(tables.ring.entry(0).kind, entry::Marker);
  EXPECT_EQ(tables.ring.entry(0).markerInterval(), updateRateMs);
  EXPECT_EQ(tables.ring.entry(1).kind, entry::Sample);
  EXPECT_STREQ(tables.graphs[0].unitText, "V~");

  run();  // settled: no more redraws
  EXPECT_EQ(redraws(takePosts()), 0);
}

TEST_F(EvaluationTest, FirstLettersAreTakenAtOnceOnAFreshRing) {
  assign(tables, 0, meter::Metrix35, evaltest::kAcVolts);
  tables.graphs[0] = graphOf(0);
  // While this is set, the first frame decides the letters without waiting for a second one.
  ASSERT_TRUE(tables.ports[0].modePending);
  run();
  EXPECT_EQ(tables.ports[0].modeCode[0], 'A');
  EXPECT_EQ(tables.ports[0].unitCode[0], 'V');
  EXPECT_FALSE(tables.ports[0].modePending);
  EXPECT_STREQ(tables.graphs[0].unitText, "V~");
  EXPECT_EQ(tables.ring.count(), 2);
}

TEST_F(EvaluationTest, CombinedGraphsTakeUnitAndValue) {
  assign(tables, 0, meter::Metrix35, evaltest::kDcVolts);
  assign(tables, 1, meter::Metrix35, evaltest::kDcAmps);
  assign(tables, 2, meter::Metrix35, evaltest::kZeroAmps);
  tables.graphs[0] = graphOf(0, op::Mul, 1);
  tables.graphs[1] = graphOf(0, op::Div, 1);
  // The unit is still formed from volts and amperes; only the value is marked invalid.
  tables.graphs[2] = graphOf(0, op::Div, 2);  // divides by a zero reading
  tables.graphs[3] = graphOf(1);
  run();

  EXPECT_STREQ(tables.graphs[0].unitText, "W");
  EXPECT_STREQ(tables.graphs[1].unitText, "O");
  EXPECT_STREQ(tables.graphs[2].unitText, "O");
  const SampleRecord& s = newest();
  const float volts = 1500.0f * pow10f(-3), amps = 500.0f * pow10f(-3);
  EXPECT_TRUE(s.graphValid[0]);
  EXPECT_EQ(s.graphValue[0], volts * amps);
  EXPECT_TRUE(s.graphValid[1]);
  EXPECT_EQ(s.graphValue[1], volts / amps);
  EXPECT_FALSE(s.graphValid[2]);
  EXPECT_TRUE(s.graphValid[3]);
  EXPECT_EQ(s.graphValue[3], amps);
}

TEST_F(EvaluationTest, FullRingKeepsTheSeriesMarker) {
  ASSERT_TRUE(tables.ring.allocate(2000));
  tables.ring.appendMarker(clock.time, updateRateMs);
  assign(tables, 0, meter::Metrix35, evaltest::kDcVolts);
  tables.graphs[0] = graphOf(0);
  // The marker and 2000 samples exceed the 2000 places, so an entry has to go. Entry 0 is still
  // the marker afterwards, so the loss falls on an older sample.
  for (int i = 0; i < 2000; ++i) run();
  ASSERT_EQ(tables.ring.count(), 2000);
  EXPECT_EQ(tables.ring.entry(0).kind, entry::Marker);
  EXPECT_EQ(tables.ring.entry(1999).kind, entry::Sample);
  EXPECT_EQ(tables.ring.entry(1999).time.seconds, clock.time.seconds);
}

}  // namespace
}  // namespace vq
