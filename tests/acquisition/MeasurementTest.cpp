// Start, Stop, Restart and Clear Display on headless backends with fake ports (no reader threads:
// the start events stay pending where a test can see them).

#include <gtest/gtest.h>

#include "displays/WindowId.h"
#include "tests/acquisition/MeasurementFixture.h"

namespace vq {
namespace {

using acqtest::choose;
using acqtest::MeasurementFixture;

using StartTest = MeasurementFixture;

// A meter alone is not enough to start. With no graph in use, start() hands over to a full
// detection and returns Detecting before it opens a port or starts the timer, so
// measurementRunning stays false.
TEST_F(StartTest, WithoutAnyGraphTheDetectionRunsInstead) {
  assign(0, meter::Metrix35);
  EXPECT_EQ(session.start(), StartResult::Detecting);
  ASSERT_EQ(detection.kinds.size(), 1u);
  EXPECT_EQ(detection.kinds[0], DetectionKind::Full);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(timer.startedPeriods().empty());
  EXPECT_FALSE(state.measurementRunning);
}

TEST_F(StartTest, RunsWithEveryAssignedPortOpenedInOrder) {
  // Port 2 is assigned before port 0, yet the ports are expected to open as 0, 2: the order
  // follows the port index, not the order of assignment.
  assign(2, meter::Gdm705);
  assign(0, meter::Metrix45);
  graph(0, 0, 2);
  rate = 2000;
  // Port 1 has no meter, so this leftover flag shows that start() resets the poll state of
  // unassigned ports too.
  tables.ports[1].pollPending = true;

  ASSERT_EQ(session.start(), StartResult::Running);
  EXPECT_EQ(opened, (std::vector<int>{0, 2}));
  EXPECT_TRUE(state.measurementRunning);
  EXPECT_EQ(state.updateRateMs, 2000);
  EXPECT_EQ(timer.periodMs(), 2000);
  EXPECT_FALSE(chartHeld);
  EXPECT_FALSE(state.stopRequested);
  EXPECT_FALSE(tables.ports[1].pollPending);
  EXPECT_TRUE(tables.ports[0].unitPending && tables.ports[0].modePending);
  // The readers of the assigned ports are told to begin, and are polled at once.
  EXPECT_TRUE(acquisition.startEvent(0).isSet());
  EXPECT_FALSE(acquisition.startEvent(1).isSet());
  EXPECT_TRUE(acquisition.startEvent(2).isSet());
  EXPECT_TRUE(acquisition.pollEvent(0).isSet());
  EXPECT_TRUE(acquisition.pollEvent(2).isSet());
  EXPECT_EQ(fakes[0]->written(), "D");  // the line check; the reader writes the first poll
  EXPECT_TRUE(tables.ports[0].pollPending);
  // The Gdm705 is not written to at the start, since it sends without being asked. It still gets
  // its start and poll events like the Metrix.
  EXPECT_EQ(fakes[2]->written(), "");
  EXPECT_EQ(acquisition.connection(0), fakes[0]);
  // A new series at the rate, and the grid that goes with it.
  const SampleRecord& last = tables.ring.entry(tables.ring.count() - 1);
  EXPECT_EQ(last.kind, entry::Marker);
  EXPECT_EQ(last.markerInterval(), 2000);
  EXPECT_EQ(ui.statusText(0), "Start measure");
}

// The ring already begins with a 60000 ms marker when start() runs. The grid of 20 and 60 minutes
// belongs to that first marker, whatever interval the series added by start() has.
TEST_F(StartTest, TimeAxisFollowsTheRingsFirstMarker) {
  assign(0, meter::Metrix35);
  graph(0, 0);
  tables.ring.reset(60000, clock.now());
  ASSERT_EQ(session.start(), StartResult::Running);
  EXPECT_EQ(timeAxis.minorGridMinutes, 20);
  EXPECT_EQ(timeAxis.majorGridMinutes, 60);
}

TEST_F(StartTest, GraphWithoutPortOffersDeletingItAndStartsWithTheRest) {
  assign(1, meter::Metrix35);
  graph(0, 3);  // COM4 has no meter
  graph(1, 1);
  // Returning true without a choice accepts the preselected one. Here that is the deletion, as the
  // freed slot below shows.
  dialogs.startProblem = {[](StartProblemModel&) { return true; }};  // OK on the preselection
  ASSERT_EQ(session.start(), StartResult::Running);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].form, StartProblemForm::GraphWithoutPort);
  // Dialogs count graphs from 1, so slot 0 is shown as graph 1.
  EXPECT_EQ(dialogs.shown[0].number, 1);
  EXPECT_EQ(dialogs.shown[0].preselected, startdlg::Radio1102);
  EXPECT_TRUE(tables.graphs[0].slotFree);
  EXPECT_EQ(tables.graphs[0].colour, kNoColour);
}

// Slot 4 holds the only graph, shown as number 5. Once it is deleted no graph is left, so the
// start ends the same way as one that never had a graph, although port 1 still has a meter.
TEST_F(StartTest, DeletingTheOnlyGraphLeadsToTheDetection) {
  assign(1, meter::Metrix35);
  graph(4, 2, 1);  // second source fine, first not
  dialogs.startProblem = {choose(StartProblemChoice::DeleteAndStart)};
  EXPECT_EQ(session.start(), StartResult::Detecting);
  EXPECT_EQ(dialogs.shown[0].number, 5);
}

// Ports 0 and 1 have meters and port 2 has none, so only the last of the three sources is at
// fault. A check that stopped at the second source would let this start run.
TEST_F(StartTest, MissingThirdSourceIsFoundToo) {
  assign(0, meter::Metrix35);
  assign(1, meter::Metrix35);
  GraphRecord& g = graph(0, 0, 1, 2);
  g.operation[0] = op::Add;
  g.operation[1] = op::Mul;
  dialogs.startProblem = {choose(StartProblemChoice::AbortStart)};
  EXPECT_EQ(session.start(), StartResult::Aborted);
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

// The first operator joins the second source and the second operator the third. This graph has
// only its first source, so both operators have nothing to work on and start() resets them to
// None.
TEST_F(StartTest, MissingSourcesClearTheirOperators) {
  assign(0, meter::Metrix35);
  GraphRecord& g = graph(0, 0);
  g.operation[0] = op::Add;
  g.operation[1] = op::Div;
  ASSERT_EQ(session.start(), StartResult::Running);
  EXPECT_EQ(g.operation[0], op::None);
  EXPECT_EQ(g.operation[1], op::None);
}

// Shared checks for a start the user gives up: the graph stays, no port is opened, and each view
// is updated once. The caller must set xyOpen and put its graph in slot 0, or the counts and the
// slot check do not apply.
void expectOnlyRedraws(MeasurementFixture& f) {
  EXPECT_EQ(f.session.start(), StartResult::Aborted);
  EXPECT_FALSE(f.tables.graphs[0].slotFree);
  EXPECT_TRUE(f.opened.empty());
  EXPECT_EQ(f.bus.countViewUpdates(WindowId::ChartView), 1);
  EXPECT_EQ(f.bus.countViewUpdates(WindowId::XYDisplay), 1);
  EXPECT_FALSE(f.state.measurementRunning);
}

TEST_F(StartTest, CancelOnlyRedrawsTheViews) {
  xyOpen = true;
  assign(0, meter::Metrix35);
  graph(0, 1);
  // Returning false stands for Cancel, which must end like the explicit AbortStart choice in the
  // next test.
  dialogs.startProblem = {[](StartProblemModel&) { return false; }};
  expectOnlyRedraws(*this);
}

TEST_F(StartTest, AbortStartOnlyRedrawsTheViews) {
  xyOpen = true;
  assign(0, meter::Metrix35);
  graph(0, 0);
  // The graph in slot 0 is complete, so the check of the graphs passes and the dialog comes from
  // the check of the ports.
  assign(1, meter::Metrix35);  // a port without a graph
  dialogs.startProblem = {choose(StartProblemChoice::AbortStart)};
  expectOnlyRedraws(*this);
  EXPECT_EQ(dialogs.shown[0].form, StartProblemForm::PortWithoutGraph);
}

TEST_F(StartTest, ModifyGraphRunsTheGraphChangeOnThatGraph) {
  assign(0, meter::Metrix35);
  graph(2, 3);
  graphDialogs.onDialog = [](GraphDialogModel& m) {
    // The arguments are the source index and the port: the first source moves from port 3, which
    // has no meter, to port 0. The graph is then valid and the same start() call goes on to
    // Running.
    m.clickPort(0, 0);
    return true;
  };
  dialogs.startProblem = {choose(StartProblemChoice::ModifyGraph)};
  ASSERT_EQ(session.start(), StartResult::Running);
  EXPECT_EQ(graphDialogs.graphNumbers, (std::vector<int>{3}));
  EXPECT_EQ(tables.graphs[2].source[0], 0);
}

// The graph reads port 1, whose type is taken away again after assign(). Choosing the type in the
// assignment dialog repairs the graph's source, so start() continues and opens that port.
TEST_F(StartTest, ModifyComportRunsTheMeterAssignment) {
  graph(0, 1);
  assign(1, meter::Metrix35);
  tables.ports[1].meterType = meter::None;  // the fake is there, the type is not
  dialogs.comMeter = [](ComMeterModel& m) {
    m.choose(1, meter::Metrix35);
    return true;
  };
  dialogs.startProblem = {choose(StartProblemChoice::ModifyComport)};
  ASSERT_EQ(session.start(), StartResult::Running);
  EXPECT_EQ(dialogs.comMeterRuns, 1);
  EXPECT_EQ(opened, (std::vector<int>{1}));
}

// In this form DeleteAndStart drops the meter, not a graph: port 3, shown as number 4, loses its
// type and is left out of the opening. The preselection also differs from the graph form, which
// proposes deleting.
TEST_F(StartTest, PortWithoutGraphOffersModifyComportAndCanBeDropped) {
  assign(0, meter::Metrix35);
  assign(3, meter::Vc506);
  graph(0, 0);
  dialogs.startProblem = {choose(StartProblemChoice::DeleteAndStart)};
  ASSERT_EQ(session.start(), StartResult::Running);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].form, StartProblemForm::PortWithoutGraph);
  EXPECT_EQ(dialogs.shown[0].number, 4);
  EXPECT_EQ(dialogs.shown[0].preselected, startdlg::Radio1101);
  EXPECT_EQ(tables.ports[3].meterType, meter::None);
  EXPECT_EQ(opened, (std::vector<int>{0}));
}

// Port 2 has no graph, and its index picks the slot to edit: slot 2, shown as graph 3, although
// that slot already plots port 0. Pointing its first source at port 2 settles the problem, and
// port 0 is still used by slot 0.
TEST_F(StartTest, PortWithoutGraphModifyGraphOpensTheSlotOfThePortIndex) {
  assign(0, meter::Metrix35);
  assign(2, meter::Metrix35);
  graph(0, 0);
  graph(2, 0);
  graphDialogs.onDialog = [](GraphDialogModel& m) {
    m.clickPort(0, 2);
    return true;
  };
  dialogs.startProblem = {choose(StartProblemChoice::ModifyGraph)};
  ASSERT_EQ(session.start(), StartResult::Running);
  EXPECT_EQ(graphDialogs.graphNumbers, (std::vector<int>{3}));
  EXPECT_EQ(tables.graphs[2].source[0], 2);
}

TEST_F(StartTest, ThirdPortThatCannotBeOpenedClosesTheFirstTwo) {
  for (Language lang : {Language::English, Language::German}) {
    catalogue.applyLanguage(lang);
    // The second pass needs new fakes and an empty list; otherwise its checks would see the closed
    // ports and the openings of the first language.
    fakes.clear();
    opened.clear();
    assign(0, meter::Metrix35);
    assign(1, meter::Metrix35);
    tables.ports[3].meterType = meter::Metrix35;  // no device behind COM4
    graph(0, 0, 1, 3);
    EXPECT_EQ(session.start(), StartResult::Failed);
    // Port 2 has no meter and is skipped. Port 3 is tried and fails, after which the two ports
    // already open must be closed and their connections released.
    EXPECT_EQ(opened, (std::vector<int>{0, 1, 3}));
    EXPECT_TRUE(fakes[0]->closed());
    EXPECT_TRUE(fakes[1]->closed());
    EXPECT_EQ(acquisition.connection(0), nullptr);
    EXPECT_EQ(ui.statusText(0),
              lang == Language::English ? "Error detected abort" : "Fehlerabbruch");
    EXPECT_TRUE(timer.startedPeriods().empty());
    EXPECT_FALSE(state.measurementRunning);
    // No reader was told to start on a connection that is gone.
    EXPECT_FALSE(acquisition.startEvent(0).isSet());
  }
}

TEST_F(StartTest, TimerThatCannotStartEndsTheStart) {
  assign(0, meter::Metrix35);
  graph(0, 0);
  // The ports are open by the time the timer is started, so a timer failure has to undo the
  // opening as well as report itself.
  timer.failStarts(1);
  EXPECT_EQ(session.start(), StartResult::Failed);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "No Timer init");
  EXPECT_TRUE(fakes[0]->closed());
  EXPECT_FALSE(state.measurementRunning);
}

TEST_F(StartTest, StartEndsAPlayback) {
  assign(0, meter::Metrix35);
  graph(0, 0);
  playing = true;
  ASSERT_EQ(session.start(), StartResult::Running);
  EXPECT_EQ(playbackEnds, 1);
}

TEST_F(StartTest, RecordingGetsItsHeaderAgain) {
  assign(0, meter::Metrix35);
  graph(0, 0);
  std::string error;
  ASSERT_TRUE(recorder.open("/rec.CMM", error));
  // Set beforehand so that the false expected below can only come from start(), which makes the
  // configuration due again for the new run.
  recorder.setRecordConfigWritten(true);
  ASSERT_EQ(session.start(), StartResult::Running);
  EXPECT_TRUE(recorder.recordHeaderWritten());  // the U line of setUpdateRate
  EXPECT_FALSE(recorder.recordConfigWritten());
  // rfind with position 0 matches only at the beginning, so this asks whether the file starts with
  // the U line.
  EXPECT_EQ(files.content("/rec.CMM").rfind("U ", 0), 0u);
}

using StopTest = MeasurementFixture;

TEST_F(StopTest, EndsTheRunAndClosesEverything) {
  assign(0, meter::Metrix35);
  assign(1, meter::Gdm705);
  graph(0, 0, 1);
  ASSERT_EQ(session.start(), StartResult::Running);
  std::string error;
  ASSERT_TRUE(recorder.open("/rec.CMM", error));
  // Drops the status texts of the start, so that the history checked below begins with the first
  // text stop() writes.
  ui.clearRecords();

  session.stop();
  EXPECT_FALSE(state.measurementRunning);
  EXPECT_TRUE(state.stopRequested);
  EXPECT_FALSE(timer.running());
  EXPECT_TRUE(fakes[0]->closed());
  EXPECT_TRUE(fakes[1]->closed());
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_EQ(ui.statusText(2), "No File        ");
  EXPECT_EQ(ui.statusText(0), "Stop");
  const auto panes = ui.statusHistory();
  ASSERT_GE(panes.size(), 2u);
  EXPECT_EQ(panes[0].text, "I am closing ports. Please wait");
  EXPECT_TRUE(ui.messageBoxes().empty());
  // Every port is reset, including the two without a meter: mode and unit are pending again for
  // the next run and no poll is left outstanding.
  for (const PortRecord& port : tables.ports) {
    EXPECT_TRUE(port.readerStopped);
    EXPECT_TRUE(port.modePending && port.unitPending);
    EXPECT_FALSE(port.pollPending);
  }
}

// stop() ends the playback and returns before the measurement part. The text set here would be
// replaced by "Stop" if it went further.
TEST_F(StopTest, DuringAPlaybackOnlyEndsThePlayback) {
  playing = true;
  ui.setStatusText(0, "before");
  session.stop();
  EXPECT_EQ(playbackEnds, 1);
  EXPECT_EQ(ui.statusText(0), "before");
  EXPECT_EQ(timer.stopCount(), 0);
}

// A timer that will not stop must not keep the ports open. Ticks that still arrive do nothing,
// because timerTick() leaves at once when measurementRunning is false.
TEST_F(StopTest, TimerThatCannotBeKilledIsReportedAndStopGoesOn) {
  assign(0, meter::Metrix35);
  graph(0, 0);
  ASSERT_EQ(session.start(), StartResult::Running);
  timer.failStops(true);
  session.stop();
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text, "Kill Timer error");
  EXPECT_TRUE(fakes[0]->closed());
  EXPECT_EQ(ui.statusText(0), "Stop");
}

TEST_F(StopTest, GraphicsModeKeepsItsTimerAloneAndEnds) {
  state.measurementRunning = true;
  state.graphicsMode = true;
  auto port = std::make_shared<acqtest::FakeSerialPort>();
  // No meter is assigned to port 3, so stop() has to go by the open connections and not by the
  // meter types.
  acquisition.setConnection(3, port);  // opened by the graphics mode itself
  session.stop();
  EXPECT_EQ(timer.stopCount(), 0);
  EXPECT_TRUE(port->closed());
  EXPECT_FALSE(state.graphicsMode);
}

using RestartTest = MeasurementFixture;

// The old marker of 1000 and the sample both go. The one entry left is a new marker with the rate
// now selected, 5000, so later samples are timed by the current rate.
TEST_F(RestartTest, ClearDisplayLeavesOneMarkerAndRedraws) {
  tables.ring.appendMarker(clock.now(), 1000);
  tables.ring.beginSample().kind = entry::Sample;
  tables.ring.advance();
  rate = 5000;
  session.restart();
  EXPECT_EQ(tables.ring.count(), 1);
  EXPECT_EQ(tables.ring.entry(0).kind, entry::Marker);
  EXPECT_EQ(tables.ring.entry(0).markerInterval(), 5000);
  EXPECT_EQ(bus.sent(WindowId::BigTextPane).size(), 1u);
  EXPECT_EQ(bus.sent(WindowId::ChartView).size(), 1u);
  EXPECT_EQ(bus.posted(WindowId::XYDisplay).size(), 0u);
}

TEST_F(RestartTest, CommandEnabling) {
  struct Row {
    bool running, detecting, playing;
    bool start, stop, clear, restart;
  };
  // Clear and Restart are opposites in each row, so one of the two is always offered. A playback
  // enables both Start and Stop, since either of them ends it, while a detection blocks both.
  const Row rows[] = {
      {false, false, false, true, false, true, false},
      {true, false, false, false, true, false, true},
      {false, true, false, false, false, true, false},
      {false, false, true, true, true, true, false},
  };
  for (const Row& r : rows) {
    state.measurementRunning = r.running;
    state.detectionRunning = r.detecting;
    playing = r.playing;
    EXPECT_EQ(session.measurement().canStart(), r.start);
    EXPECT_EQ(session.measurement().canStop(), r.stop);
    EXPECT_EQ(session.measurement().canClearDisplay(), r.clear);
    EXPECT_EQ(session.measurement().canRestart(), r.restart);
  }
}

}  // namespace
}  // namespace vq
