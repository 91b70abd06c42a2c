// The status panes at the frame's creation and after a language switch, and what the chart view
// does with each view update.

#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>

#include "ShellQtSupport.h"
#include "core/Evaluation.h"
#include "displays/WindowId.h"
#include "platform/testing/MessagePrint.h"
#include "shell/StatusTexts.h"
#include "shell/qt/OrbanelView.h"

namespace vq::testing {
namespace {

namespace msg = platform::msg;

// Builds the profile's "Daten" line, varying only the language letter in its second character and
// the update rate. The rate is right-aligned in five columns, so 250 and 60000 leave each later
// field at the same offset. The whole line is then 89 characters, which fits the buffer with its
// terminating NUL.
std::string seeded(int32_t rateMs, char lang) {
  char daten[100];
  std::snprintf(daten, sizeof daten,
                "1%c0000 %5d   1.0 10    5000  256  768  176  528  409  300    1    1    0    0"
                "    0    0",
                lang, static_cast<int>(rateMs));
  return daten;
}

// One start of the program: the rate and language letter put in the profile, and the texts
// expected in panes 0 to 3.
struct PaneCase {
  int32_t rateMs;
  char lang;
  std::array<const char*, 4> panes;
};

// Every case needs its own profile and its own run, since the texts under test are those the frame
// has right after its start. A rate of 250 must show as "max", while 1000 and 60000 show as
// numbers padded to seven columns.
TEST(StatusPanes, TheFrameStartsWithTheFourTextsOfItsLanguageAndRate) {
  const PaneCase cases[] = {
      {1000, 'E', {"Velquor by Velquor Team", "Updaterate :   1000", "No File", "Date"}},
      {250, 'E', {"Velquor by Velquor Team", "Updaterate : max      ", "No File", "Date"}},
      {60000, 'D', {"Velquor von Velquor Team", "Updaterate :  60000", "Kein File", "Datum"}},
  };
  for (const PaneCase& c : cases) {
    TempProfile profile;
    // The profile has to be written before the run starts, or the frame would come up without the
    // seeded rate and language.
    platform::QtProfileStore(profile.path()).write("Orbanel", "Daten", seeded(c.rateMs, c.lang));
    AppRun run(profile.path());
    ASSERT_TRUE(run.start());
    for (int pane = 0; pane < 4; ++pane) {
      EXPECT_EQ(run.frame().statusPaneText(pane).toStdString(), c.panes[pane])
          << c.rateMs << " pane " << pane;
    }
    run.close();
  }
}

TEST(StatusPanes, RateAndDateStayWholeInANarrowFrameAndEveryPaneShowsItsTextAsTip) {
  TempProfile profile;
  platform::QtProfileStore(profile.path()).write("Orbanel", "Daten", seeded(1000, 'E'));
  AppRun run(profile.path());
  ASSERT_TRUE(run.start());
  // A full date and time is much wider than the initial "Date", so pane 3 really needs its room in
  // the narrow frame.
  run.app().context().ui.setStatusText(3, "12/18/26 10:46:16");
  run.frame().resize(420, 300);
  processEvents(std::chrono::milliseconds(50));
  // Only the status bar's own children count as panes. The checks below index this list by pane
  // number, hence the size check first.
  const QList<QLabel*> panes =
      run.frame().statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(panes.size(), 4);
  // Just the rate and the date must fit uncut. Panes 0 and 2 may lose text at this width, and the
  // tips checked below still give it in full.
  for (int pane : {1, 3}) {
    const QLabel* label = panes[pane];
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
        << label->text().toStdString();
  }
  for (int pane = 0; pane < 4; ++pane)
    EXPECT_EQ(panes[pane]->toolTip(), run.frame().statusPaneText(pane));
  run.close();
}

// The graphics mode's request was cut at "...Knöpfe dr" in a frame of the demo's width; pane 0
// takes what it needs from the others' shares, without making the frame any wider.
TEST(StatusPanes, TheMessagePaneShowsALongMessageWholeAndTheFrameKeepsItsMinimum) {
  for (const char lang : {'D', 'E'}) {
    TempProfile profile;
    platform::QtProfileStore(profile.path()).write("Orbanel", "Daten", seeded(1000, lang));
    AppRun run(profile.path());
    ASSERT_TRUE(run.start());
    run.app().context().ui.setStatusText(3, "18.12.2026 16:32:34");
    // The same frame grows and then shrinks below its first width, so shares left over from an
    // earlier size would show up as a cut message or a changed minimum.
    for (const int width : {800, 1000, 760}) {
      run.frame().resize(width, 500);
      processEvents(std::chrono::milliseconds(50));
      // Taken before the long message is set. If the label passed its text width on to the layout,
      // the minimum read afterwards would be larger.
      const int minimum = run.frame().minimumSizeHint().width();
      const std::string message = run.app().context().catalogue.text(Row::PressMinMaxOrStorage);
      run.app().context().ui.setStatusText(0, message);
      processEvents(std::chrono::milliseconds(50));
      const QList<QLabel*> panes =
          run.frame().statusBar()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
      ASSERT_EQ(panes.size(), 4);
      const QLabel* label = panes[0];
      ASSERT_EQ(label->text().toStdString(), message);
      EXPECT_GE(label->contentsRect().width(),
                label->fontMetrics().horizontalAdvance(label->text()))
          << lang << " at " << width;
      EXPECT_EQ(run.frame().minimumSizeHint().width(), minimum) << lang << " at " << width;
      // The room for the message has to come from the other panes: the frame keeps the width it
      // was given.
      EXPECT_EQ(run.frame().width(), width);
      // A short message gives the other panes their shares back.
      run.app().context().ui.setStatusText(0, "Stop");
      processEvents(std::chrono::milliseconds(50));
      EXPECT_LT(panes[0]->width(), panes[2]->width() * 2) << lang << " at " << width;
    }
    run.close();
  }
}

// The recorder is open and pane 2 shows its path when the language changes. The switch still puts
// the new language's start text in each pane, so pane 2 reads "No File" although the recording
// goes on.
TEST(StatusPanes, TheLanguageCommandSwapsTheMenuAndSetsThePanesEvenWhileRecording) {
  TempProfile profile;
  platform::QtProfileStore(profile.path()).write("Orbanel", "Daten", seeded(250, 'D'));
  AppRun run(profile.path());
  ASSERT_TRUE(run.start());
  std::string error;
  ASSERT_TRUE(run.context().recorder.open(profile.dir.filePath("r.CMM").toStdString(), error));
  run.context().ui.setStatusText(2, run.context().recorder.path());
  // One answer is queued for the language question. The second command further down finds none
  // left, which stands for Cancel.
  run.language.results = {Language::English};
  // Redraws are compared with this count because the start may already have caused some.
  const int redraws = run.frame().chartView()->redraws();
  run.frame().executeCommand(32809);
  // The question is asked with the language in force at that moment, here the seeded German.
  EXPECT_EQ(run.language.preselected, std::vector<Language>{Language::German});
  EXPECT_EQ(run.frame().menuLanguage(), Language::English);
  EXPECT_EQ(run.frame().statusPaneText(0), QStringLiteral("Velquor by Velquor Team"));
  // After a switch this text has two blanks before the colon, where the text at the start has one.
  // The comparison is exact, so the two must not be merged.
  EXPECT_EQ(run.frame().statusPaneText(1), QStringLiteral("Updaterate  : max      "));
  EXPECT_EQ(run.frame().statusPaneText(2), QStringLiteral("No File"));
  EXPECT_EQ(run.frame().statusPaneText(3), QStringLiteral("Date"));
  EXPECT_EQ(run.frame().chartView()->redraws(), redraws + 1);

  // Cancel changes nothing but redraws the chart.
  run.frame().executeCommand(32809);
  EXPECT_EQ(run.frame().menuLanguage(), Language::English);
  EXPECT_EQ(run.context().catalogue.language(), Language::English);
  EXPECT_EQ(run.frame().chartView()->redraws(), redraws + 2);
  run.context().recorder.close();
  run.close();
}

// An update sent to the chart view, the text it must leave in pane 0, and whether a message box
// must show that text too.
struct UpdateCase {
  platform::Message update;
  const char* pane0;  // expected in pane 0, English
  bool box;
};

// An error without a text of its own falls back to the catalogue-style default, such as "Output
// error", and one with a text shows that instead. StatusText reaches the pane alone, StatusBox the
// pane and a box.
TEST(ChartViewUpdates, EachProblemAndStatusTextReachesItsPaneAndMessageBox) {
  const UpdateCase cases[] = {
      {msg::OutputError{}, "Output error", true},
      {msg::OutputError{"Output error\nPort : 2"}, "Output error\nPort : 2", true},
      {msg::InputError{}, "Input error", true},
      {msg::WriteError{}, "Write error", true},
      {msg::StatusText{"Trying COM2"}, "Trying COM2", false},
      {msg::StatusBox{"Inputerror\nPort : 3"}, "Inputerror\nPort : 3", true},
  };
  TempProfile profile;
  AppRun run(profile.path());
  run.language.results = {Language::English};
  ASSERT_TRUE(run.start());
  platform::MessageQueue& bus = run.app().queue();
  for (const UpdateCase& c : cases) {
    // Overwrites the previous case's text, so an update that does nothing cannot pass on what was
    // left in the pane.
    run.context().ui.setStatusText(0, "before");
    // The boxes pile up over the cases, so each case looks at the growth: one more or none.
    const std::size_t boxes = run.ui().boxes().size();
    SCOPED_TRACE(::testing::PrintToString(c.update));
    // A sent message is handled before the call returns, so the pane and the boxes can be checked
    // without running the event loop.
    EXPECT_EQ(bus.send(WindowId::ChartView, c.update), 1);
    EXPECT_EQ(run.frame().statusPaneText(0).toStdString(), c.pane0);
    // This must stop the test on failure, because back() below needs at least one box.
    ASSERT_EQ(run.ui().boxes().size(), boxes + (c.box ? 1 : 0));
    if (c.box) {
      EXPECT_EQ(run.ui().boxes().back().text, c.pane0);
    }
  }
  run.close();
}

TEST(ChartViewUpdates, NewSamplesAndRedrawsSetTheDateUnlessTheFrameIsMinimised) {
  TempProfile profile;
  AppRun run(profile.path());
  run.language.results = {Language::German};
  ASSERT_TRUE(run.start());
  platform::MessageQueue& bus = run.app().queue();
  COrbanelView& view = *run.frame().chartView();
  // Counted from here, as samples may have been drawn during the start.
  const int drawn = view.samplesDrawn();
  // A posted message waits in the queue, so the events have to be processed before the count can
  // change.
  bus.post(WindowId::ChartView, msg::NewSample{});
  processEvents();
  EXPECT_EQ(view.samplesDrawn(), drawn + 1);
  // German "%c": 18.12.2024 09:05:07
  const QString date = run.frame().statusPaneText(3);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                  .match(date)
                  .hasMatch())
      << date.toStdString();

  // While minimised the view drops updates altogether: no sample is drawn, the date stays, and
  // even a write error, which raises a box in the test above, raises none.
  run.frame().showMinimized();
  processEvents();
  // Puts a known text in place of the date, so that any date written by the next update would be
  // noticed.
  run.context().ui.setStatusText(3, "Datum");
  bus.send(WindowId::ChartView, msg::NewSample{});
  bus.send(WindowId::ChartView, msg::WriteError{});
  EXPECT_EQ(view.samplesDrawn(), drawn + 1);
  EXPECT_EQ(run.frame().statusPaneText(3), QStringLiteral("Datum"));
  EXPECT_TRUE(run.ui().boxes().empty());
  run.frame().showNormal();
  run.close();
}

}  // namespace
}  // namespace vq::testing
