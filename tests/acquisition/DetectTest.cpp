// The detection against simulated meters on pseudo-terminals: what it finds, the graphs it makes,
// the status texts, the type question and the retry box, and how it ends early.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "acquisition/AcquisitionState.h"
#include "acquisition/Detect.h"
#include "acquisition/DetectUi.h"
#include "acquisition/MeterTypeDialogModel.h"
#include "core/Catalogue.h"
#include "core/Tables.h"
#include "displays/ViewRouter.h"
#include "displays/WindowId.h"
#include "platform/MessageBus.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/ScriptedUi.h"
#include "tests/acquisition/DetectTestSupport.h"

namespace vq {
namespace {

using detecttest::Bench;
using detecttest::eventually;
using detecttest::fastMeter;
using detecttest::LineBehaviour;
using detecttest::streamingGdm705;
using platform::Answer;
using platform::Buttons;

// The user's answer to one type question: the radio clicked (-1 none) and whether OK closes it.
struct TypeAnswer {
  int radio = -1;
  bool ok = true;
};

// Answers the type question from a script, on the calling thread, and runs the table work
// inline; records every question.
class ScriptedDetectUi : public DetectUi {
 public:
  // Answers are consumed strictly in order, one for each question, whichever port asks; a test
  // must queue them in the order in which its ports are probed.
  void queue(std::initializer_list<TypeAnswer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.insert(answers_.end(), answers);
  }
  // The click is applied to the model before the result is returned, so an answer such as {3,
  // false} leaves radio 3 chosen in a dialog that was left without OK. It is then up to the caller
  // to disregard the choice.
  bool runMeterTypeDialog(MeterTypeDialogModel& model) override {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_.push_back(model.portNumber());
    // The text is fetched in German whatever language the detection runs in, so texts() says
    // nothing about the catalogue's current language.
    texts_.push_back(model.text(Language::German));
    // A question without a scripted answer behaves like a dialog left without OK. It neither
    // blocks nor fails here, so a test that must rule it out checks unscripted().
    if (answers_.empty()) {
      ++unscripted_;
      return false;
    }
    const TypeAnswer a = answers_.front();
    answers_.pop_front();
    if (a.radio >= 0) model.click(a.radio);
    return a.ok;
  }
  void runOnUiThread(const std::function<void()>& work) override {
    {
      // The lock covers the counter alone and is released before the work runs. The mutex is not
      // recursive, so work that called back into this object while it was held would deadlock.
      std::lock_guard<std::mutex> lock(mutex_);
      ++uiRuns_;
    }
    work();
  }
  std::vector<int> asked() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }
  std::vector<std::string> texts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }
  int unscripted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unscripted_;
  }

 private:
  // Guards the script and the records, because questions are asked while a detection runs and the
  // test body reads from its own thread. It is mutable so that the const readers, which return
  // copies, can lock it.
  mutable std::mutex mutex_;
  std::deque<TypeAnswer> answers_;
  std::vector<int> asked_;
  std::vector<std::string> texts_;
  int unscripted_ = 0;
  int uiRuns_ = 0;
};

// Owns everything a detection works on. A test prepares tables and bench, calls detect(), and then
// reads the results without locks, which is sound only because the detection thread has been
// joined by then.
class DetectTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves the test body early, possibly with the detection still running. It is
  // cancelled first so that the join does not wait for a read that would never return. After a
  // normal run this is a second join, so cancel and join must also accept a detection that has
  // ended.
  void TearDown() override {
    if (detector) {
      detector->cancel();
      detector->join();
    }
  }

  // The divisor applies to lines whose own behaviour leaves it at 1. With 4, a total read constant
  // of 1000 ms becomes 250 ms, which keeps silent ports quick to probe.
  void makeDetector(uint32_t timeDivisor = 4) {
    detector = std::make_unique<Detector>(
        DetectContext{tables, state, catalogue, ui, views, detectUi, bench.opener(timeDivisor)});
  }

  // Runs a detection to its end (the thread joined).
  void detect(DetectionKind kind, Language language = Language::English) {
    // A failing ASSERT in here returns from this helper only; the calling test goes on to its own
    // expectations.
    ASSERT_TRUE(bench.started());
    catalogue.applyLanguage(language);
    // A detector that the test made beforehand, for instance with another divisor, is kept.
    if (!detector) makeDetector();
    ASSERT_TRUE(detector->startDetection(kind));
    // Polling with a limit comes before the join so that a stuck detection fails the test instead
    // of blocking it for good; TearDown then cancels it. The limit is a minute because a full
    // search may try two probes on each of four ports, and more after a retry.
    ASSERT_TRUE(eventually([&] { return !state.detectionRunning; }, 60000));
    detector->join();
  }

  // Picks the status texts out of what was posted to the chart view and skips other kinds of
  // message, so the tests can compare the whole sequence of probes.
  std::vector<std::string> statusTexts() const {
    std::vector<std::string> texts;
    for (const platform::Message& m : bus.posted(WindowId::ChartView)) {
      if (const auto* s = std::get_if<platform::msg::StatusText>(&m)) texts.push_back(s->text);
    }
    return texts;
  }
  int starts() const { return bus.count<platform::msg::Start>(WindowId::MainFrame); }
  int gdmStarts() const { return bus.count<platform::msg::StartGdm705>(WindowId::MainFrame); }

  Tables tables;
  AcquisitionState state;
  Catalogue catalogue;
  platform::testing::ScriptedUi ui;
  platform::testing::RecordingBus bus;
  // Built from the bus, which must therefore be declared above it.
  ViewRouter views{bus};
  ScriptedDetectUi detectUi;
  Bench bench;
  // Declared last so that it is destroyed first, while the bench, whose address the port opener
  // captured, still exists.
  std::unique_ptr<Detector> detector;
};

// Ports are indexed from 0 in the tables and on the bench but numbered from 1 in texts and
// questions, so the meter on port 1 is COM2. A silent port can be opened and goes through both
// probes; COM2 answers the Metrix probe, so no GDM705 probe is announced for it.
TEST_F(DetectTest, MetrixOnSecondPortOnlyIsAskedForAndGetsOneGraph) {
  bench.attachSilent(0);
  bench.attach(1, fastMeter(meter::Metrix35));
  bench.attachSilent(2);
  bench.attachSilent(3);
  detectUi.queue({{0, true}});

  detect(DetectionKind::Full, Language::German);

  EXPECT_EQ(statusTexts(),
            (std::vector<std::string>{"Teste COM1 Metrix", "Teste COM1 GDM705", "Teste COM2 Metrix",
                                      "Teste COM3 Metrix", "Teste COM3 GDM705", "Teste COM4 Metrix",
                                      "Teste COM4 GDM705", "Test beendet"}));
  EXPECT_EQ(detectUi.asked(), std::vector<int>{2});
  EXPECT_EQ(detectUi.texts(),
            std::vector<std::string>{"Digitalvoltmeter an\nSchnittstelle COM2 gefunden\n Typ ?"});
  EXPECT_EQ(tables.ports[0].meterType, meter::None);
  EXPECT_EQ(tables.ports[1].meterType, meter::Metrix35);
  EXPECT_EQ(tables.ports[2].meterType, meter::None);

  const GraphRecord& g = tables.graphs[0];
  EXPECT_FALSE(g.slotFree);
  // The source is the port index, which differs here from the slot: port 1 feeds graph 0.
  EXPECT_EQ(g.source[0], 1);
  EXPECT_EQ(g.source[1], kNoSource);
  EXPECT_EQ(g.source[2], kNoSource);
  EXPECT_EQ(g.colour, 0);
  EXPECT_EQ(g.displayCounts, 2000);
  EXPECT_EQ(g.sourceCounts, 2000);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g.correction[i], 0.0f);
    EXPECT_EQ(g.correctionOp[i], op::None);
  }
  EXPECT_EQ(g.operation[0], op::None);
  EXPECT_EQ(g.operation[1], op::None);
  for (int s = 1; s < kGraphCount; ++s) EXPECT_TRUE(tables.graphs[s].slotFree) << s;
  EXPECT_FALSE(tables.uses4000Counts);

  EXPECT_EQ(starts(), 1);
  EXPECT_EQ(gdmStarts(), 0);
  EXPECT_TRUE(ui.messageBoxes().empty());
  // No line may stay open after the detection, including those of the silent ports.
  for (const auto& line : bench.lines()) EXPECT_TRUE(line->closed());
}

TEST_F(DetectTest, EveryMeterTypeIsFoundWithItsGraphAndTheFourThousandCountAdjustment) {
  bench.attach(0, fastMeter(meter::Metrix375));
  bench.attach(1, fastMeter(meter::Vc506));
  // The bench marks this meter as talking at 9600 baud, so at the Metrix probe's 1200 baud the
  // line turns its bytes into 0xFF. That makes the first probe fail and the GDM705 probe follow.
  bench.attach(2, streamingGdm705());
  bench.attach(3, fastMeter(meter::Metrix45));
  // Three answers serve four meters, because the GDM 705 is recognised by its own probe without a
  // question. They go to COM1, COM2 and COM4, and each number is a radio index, not a meter type.
  detectUi.queue({{1, true}, {3, true}, {2, true}});

  detect(DetectionKind::Full);

  EXPECT_EQ(statusTexts(), (std::vector<std::string>{"Trying COM1 Metrix", "Trying COM2 Metrix",
                                                     "Trying COM3 Metrix", "Trying COM3 GDM705",
                                                     "Trying COM4 Metrix", "Test finished"}));
  EXPECT_EQ(detectUi.asked(), (std::vector<int>{1, 2, 4}));
  const int8_t types[] = {meter::Metrix375, meter::Vc506, meter::Gdm705, meter::Metrix45};
  // The Metrix 4 1/2's 20000 counts are doubled because the other meters carry the 4000 mark.
  const int32_t counts[] = {4000, 4000, 4000, 40000};
  for (int k = 0; k < kPortCount; ++k) {
    EXPECT_EQ(tables.ports[k].meterType, types[k]) << k;
    // The decoders take the logic levels H and M from it: no waiting for the next program start.
    EXPECT_EQ(tables.ports[k].countRange, countRangeOf(types[k])) << k;
    const GraphRecord& g = tables.graphs[k];
    EXPECT_FALSE(g.slotFree) << k;
    EXPECT_EQ(g.source[0], k);
    EXPECT_EQ(g.colour, k);
    EXPECT_EQ(g.displayCounts, counts[k]) << k;
  }
  EXPECT_TRUE(tables.uses4000Counts);
  EXPECT_EQ(starts(), 1);
  EXPECT_EQ(detectUi.unscripted(), 0);
}

// The VC 506 radio is clicked but the dialog is left without OK, so the click must not count: the
// graph gets 2000 counts, not 4000. The meter still counts as found, and the program is started.
TEST_F(DetectTest, TypeQuestionLeftWithoutOkKeepsMetrixThreeAndAHalf) {
  bench.attach(0, fastMeter(meter::Vc506));
  detectUi.queue({{3, false}});

  detect(DetectionKind::Full);

  EXPECT_EQ(detectUi.asked(), std::vector<int>{1});
  EXPECT_EQ(tables.ports[0].meterType, meter::Metrix35);
  EXPECT_EQ(tables.graphs[0].displayCounts, 2000);
  EXPECT_EQ(starts(), 1);
}

// Whatever answers the 1200-baud probe (a GDM 705 on a link where the line speed has no effect
// can) may be named in the type question for what it is, out of every type, or as no meter, which
// is then not probed again.
TEST_F(DetectTest, TheTypeQuestionTakesAnyTypeOrNoMeter) {
  bench.attach(1, fastMeter(meter::Metrix35));
  bench.attach(2, fastMeter(meter::Metrix35));
  // Radio 4 names a GDM 705 and radio 5 no meter. The simulated meters are both Metrix, which
  // shows that the user's choice is stored and not what the line suggests.
  detectUi.queue({{4, true}, {5, true}});

  detect(DetectionKind::Full);

  EXPECT_EQ(detectUi.asked(), (std::vector<int>{2, 3}));
  EXPECT_EQ(tables.ports[1].meterType, meter::Gdm705);
  EXPECT_EQ(tables.ports[1].countRange, countRangeOf(meter::Gdm705));
  EXPECT_EQ(tables.ports[2].meterType, meter::None);
  const std::vector<std::string> texts = statusTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Trying COM3 GDM705"), 0);
  EXPECT_FALSE(tables.graphs[0].slotFree);
  // The one graph belongs to port 1; port 2, declared to have no meter, must not take a slot.
  EXPECT_EQ(tables.graphs[0].source[0], 1);
  EXPECT_TRUE(tables.graphs[1].slotFree);
}

TEST_F(DetectTest, NothingFoundAsksToRetryAndRetrySearchesAllPortsAgain) {
  // Its answer starts with a NUL byte: no counting bytes, so no Metrix, and no GDM 705 either.
  SimOptions nul = fastMeter(meter::Vc506);
  nul.leadingNul = true;
  bench.attach(0, nul);
  // Retry starts the second round and Cancel ends the detection after it.
  ui.queueAnswers({Answer::Retry, Answer::Cancel});

  detect(DetectionKind::Full);

  // Only COM1 is named because the other three ports cannot be opened, and a port that fails to
  // open is passed over without a status text.
  const std::vector<std::string> round = {"Trying COM1 Metrix", "Trying COM1 GDM705",
                                          "Test finished", "no meter found"};
  std::vector<std::string> twice = round;
  twice.insert(twice.end(), round.begin(), round.end());
  EXPECT_EQ(statusTexts(), twice);
  const auto boxes = ui.messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.text, "no meter found\nretry?");
    EXPECT_EQ(box.buttons, Buttons::RetryCancel);
  }
  // The bench records an opening before it checks for a meter, so the failed ports appear too.
  // COM1 appears once a round although it is probed twice: both probes share one opening.
  EXPECT_EQ(bench.opened(), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}));
  EXPECT_TRUE(detectUi.asked().empty());
  EXPECT_EQ(tables.ports[0].meterType, meter::None);
  EXPECT_EQ(starts() + gdmStarts(), 0);
  EXPECT_FALSE(state.detectionRunning);
}

TEST_F(DetectTest, GdmOnlyDetectionProbesForTheGdmAloneAndStartsTheGraphicsMode) {
  // A type left from before: the GDM-only search still probes this port, but must not clear the
  // entry when the probe finds nothing.
  tables.ports[0].meterType = meter::Metrix35;
  bench.attach(0, fastMeter(meter::Metrix35));
  bench.attach(2, streamingGdm705());

  detect(DetectionKind::Gdm705Only, Language::German);

  EXPECT_EQ(statusTexts(),
            (std::vector<std::string>{"Teste COM1 GDM705", "Teste COM3 GDM705", "Test beendet"}));
  EXPECT_TRUE(detectUi.asked().empty());
  EXPECT_EQ(tables.ports[0].meterType, meter::Metrix35);
  EXPECT_EQ(tables.ports[2].meterType, meter::Gdm705);
  EXPECT_EQ(tables.ports[2].countRange, countRangeOf(meter::Gdm705));
  // This mode sets up no graphs and announces itself with StartGdm705 in place of Start.
  for (const GraphRecord& g : tables.graphs) EXPECT_TRUE(g.slotFree);
  EXPECT_EQ(gdmStarts(), 1);
  EXPECT_EQ(starts(), 0);
}

// One byte outside the frame range is enough to reject the meter even though the rest of the
// stream is valid. The search then ends like one that found nothing, with the retry box.
TEST_F(DetectTest, GdmWithAForeignByteInEveryReadIsNotRecognised) {
  SimOptions odd = streamingGdm705();
  odd.status0 = '~';  // 0x7E: above the range of a GDM 705 frame byte
  bench.attach(0, odd);
  ui.queueAnswer(Answer::Cancel);

  detect(DetectionKind::Gdm705Only);

  EXPECT_EQ(tables.ports[0].meterType, meter::None);
  EXPECT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(gdmStarts(), 0);
}

struct GraphCase {
  const char* name;
  std::vector<int> activeSlots;  // preset active graphs, colours 0, 1, ... in this order
  int8_t found;                  // the type the user picks for COM1
  int expectedSlot;              // -1: no slot, the detection ends silently
  int expectedColour;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const GraphCase& c, std::ostream* os) { *os << c.name; }

class DetectGraphTest : public DetectTest, public ::testing::WithParamInterface<GraphCase> {};

// Presets older graphs fed by a Metrix 4 1/2 on COM4, then lets a detection find one meter on
// COM1. For {0, 2} the older graphs hold colours 0 and 1, so the new one gets slot 1, the lowest
// free, and colour 2.
TEST_P(DetectGraphTest, GraphOfTheFoundMeter) {
  const GraphCase& c = GetParam();
  int colour = 0;
  for (int slot : c.activeSlots) {
    tables.graphs[slot].slotFree = false;
    tables.graphs[slot].colour = colour++;
    tables.graphs[slot].source[0] = 3;
    tables.graphs[slot].displayCounts = 20000;
  }
  // COM4 has no simulated meter and cannot be opened; this entry merely gives the older graphs a
  // source type that matches their 20000 counts.
  tables.ports[3].meterType = meter::Metrix45;
  bench.attach(0, fastMeter(c.found));
  // Works because the radios follow the order of the type numbers, starting one lower: the VC 506
  // is picked by radio 3. It would not hold for the "no meter" choice.
  detectUi.queue({{c.found - 1, true}});

  detect(DetectionKind::Full);

  EXPECT_EQ(tables.ports[0].meterType, c.found);
  // The type is stored even when no graph can be made, but neither the closing status text nor the
  // start message follows. The return also keeps the -1 from being used as an index below.
  if (c.expectedSlot < 0) {
    EXPECT_EQ(starts(), 0);
    EXPECT_TRUE(statusTexts().size() == 1 && statusTexts()[0] == "Trying COM1 Metrix");
    return;
  }
  const GraphRecord& g = tables.graphs[c.expectedSlot];
  EXPECT_FALSE(g.slotFree);
  EXPECT_EQ(g.source[0], 0);
  EXPECT_EQ(g.colour, c.expectedColour);
  // A meter with the 4000 mark doubles the Metrix 4 1/2 graphs that were there before.
  const int32_t older = has4000Mark(c.found) ? 40000 : 20000;
  for (int slot : c.activeSlots) EXPECT_EQ(tables.graphs[slot].displayCounts, older) << slot;
  EXPECT_EQ(starts(), 1);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores. With slots 0 to 7 taken the expected colour is never read.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectGraphTest,
    ::testing::Values(
        GraphCase{"LowestFreeSlotAndColour", {0, 2}, meter::Metrix35, 1, 2},
        GraphCase{"FourThousandMarkDoublesOtherGraphs", {0}, meter::Vc506, 1, 1},
        GraphCase{"NoFreeSlotEndsSilently", {0, 1, 2, 3, 4, 5, 6, 7}, meter::Metrix35, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DetectTest, CancelEndsADetectionWhoseReadWouldNeverReturn) {
  LineBehaviour hanging;
  hanging.hangReads = true;
  bench.attachSilent(0, hanging);
  bench.attach(1, fastMeter(meter::Metrix35));
  // detect() cannot be used here because it waits for the end; the detector is made and started by
  // hand so the test can act in the middle of a read.
  makeDetector();
  ASSERT_TRUE(detector->startDetection(DetectionKind::Full));
  // The line is null until the port has been opened, and its read counter rises before the read
  // starts to hang. Seeing it above 0 means that the cancel meets a detection already busy
  // reading.
  ASSERT_TRUE(eventually([&] { return bench.lastLine() && bench.lastLine()->reads() > 0; }));
  // A second start is refused while a detection runs.
  EXPECT_FALSE(detector->startDetection(DetectionKind::Full));

  detector->cancel();
  ASSERT_TRUE(eventually([&] { return !state.detectionRunning; }));
  detector->join();

  // COM2 has a meter that would answer, so its absence here shows that the cancel ended the whole
  // search and not just the probe of COM1.
  EXPECT_EQ(bench.opened(), std::vector<int>{0});
  EXPECT_TRUE(bench.lastLine()->closed());
  EXPECT_EQ(starts(), 0);
  EXPECT_EQ(statusTexts(), std::vector<std::string>{"Trying COM1 Metrix"});
  // Nothing was found, yet a cancelled detection must not ask for a retry.
  EXPECT_TRUE(ui.messageBoxes().empty());
}

// Unlike cancel(), the flag does not interrupt the line, so it takes effect only when the current
// read comes back. The held read makes that moment controllable.
TEST_F(DetectTest, TerminateThreadsEndsTheDetectionAfterTheReadUnderWay) {
  LineBehaviour held;
  held.holdFirstRead = true;
  bench.attachSilent(0, held);
  bench.attach(1, fastMeter(meter::Metrix35));
  makeDetector();
  ASSERT_TRUE(detector->startDetection(DetectionKind::Full));
  ASSERT_TRUE(eventually([&] { return bench.lastLine() != nullptr; }));
  ASSERT_TRUE(bench.lastLine()->waitInFirstRead());

  // Set before the read is released; the other way round, the detection could move on to the next
  // probe or port before it saw the flag.
  state.terminateThreads = true;
  bench.lastLine()->release();
  ASSERT_TRUE(eventually([&] { return !state.detectionRunning; }));
  detector->join();

  EXPECT_EQ(bench.opened(), std::vector<int>{0});
  EXPECT_TRUE(bench.lastLine()->closed());
  EXPECT_TRUE(detectUi.asked().empty());
  EXPECT_EQ(starts(), 0);
  EXPECT_TRUE(ui.messageBoxes().empty());
}

TEST(MeterTypeDialogModelTest, PreselectsMetrixThreeAndAHalfAndKeepsOneRadioChosen) {
  MeterTypeDialogModel model(3);
  EXPECT_EQ(model.chosenMeterType(), meter::Metrix35);
  // The members are inverted: 0 marks the chosen radio and 1 the others.
  EXPECT_EQ(model.member(0), 0);
  EXPECT_EQ(model.text(Language::English), "Digitalvoltagemeter\n deteced at port 3\n Type?");
  EXPECT_STREQ(MeterTypeDialogModel::radioLabel(0), "Metrix 3 1/2 ");
  EXPECT_STREQ(MeterTypeDialogModel::radioLabel(3), "VC 506");

  // Every type of the table, and no meter: a GDM 705 that the 1200-baud probe took for a
  // Metrix can be named for what it is.
  EXPECT_STREQ(MeterTypeDialogModel::radioLabel(4), "GDM 705");
  EXPECT_EQ(MeterTypeDialogModel::radioText(5, Language::English), "No Meter");
  const int8_t expected[] = {meter::Metrix35, meter::Metrix375, meter::Metrix45,
                             meter::Vc506,    meter::Gdm705,    meter::None};
  // The radios are clicked out of order and end at the preselected one, so each click has to
  // change the choice and clear the previous radio.
  for (int radio : {3, 1, 5, 4, 2, 0}) {
    model.click(radio);
    EXPECT_EQ(model.chosenMeterType(), expected[radio]);
    for (int i = 0; i < kMeterTypeRadioCount; ++i) EXPECT_EQ(model.member(i), i == radio ? 0 : 1);
  }
  model.click(2);
  // The valid indices are 0 to 5. Clicks just outside at either end are ignored and leave the
  // earlier choice, radio 2, in place.
  model.click(6);
  model.click(-1);
  EXPECT_EQ(model.chosenMeterType(), meter::Metrix45);
}

}  // namespace
}  // namespace vq
