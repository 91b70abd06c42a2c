/*
 * Drives the options and about dialogs through their real widgets, found by object names built
 * from control numbers. An OptionsModel holds the choices while the dialog is open; the settings
 * and the sample ring change only when OK is pressed. Modal runs block, so a test registers its
 * clicks with onNextModal before opening the dialog. The last test goes through DialogHost and
 * counts what reaches the chart view.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "DialogTestSupport.h"
#include "displays/WindowId.h"
#include "platform/testing/RecordingBus.h"
#include "shell/qt/AboutDialog.h"
#include "shell/qt/DialogHost.h"
#include "shell/qt/DialogSupport.h"
#include "shell/qt/OptionsDialog.h"

namespace vq {
namespace {

using testing::checked;
using testing::click;
using testing::control;

// The arrow buttons carry the same name with "Up" or "Down" appended.
QString id(int c) { return dialogs::controlName(c); }
QString field(QWidget& w, int c) { return control<QLineEdit>(w, id(c))->text(); }

// The catalogue supplies the captions and is German for each test, while number formats follow the
// language given to the model. That is why the arrow test can expect "1.5" with a German
// catalogue.
class OptionsDialogTest : public ::testing::Test {
 protected:
  OptionsDialogTest() {
    // Qt needs its application object before any widget is built.
    testing::qtApp();
    catalogue.applyLanguage(Language::German);
  }
  Catalogue catalogue;
  AppSettings settings;
  platform::testing::RecordingBus bus;
};

TEST_F(OptionsDialogTest, OpensWithTheCatalogueTextsAndTheEntriesNearestTheSettings) {
  settings.traceBackPercent = 12;
  settings.zoomFactor = 2.0f;
  settings.showTime = false;
  OptionsModel model(settings, 1000000, Language::German);
  OptionsDialog dialog(model, catalogue);
  dialog.show();
  testing::saveShot(dialog, "options-de");

  // 12 is no table entry and shows as 15; 1000000 lies beyond the table and shows as 500000, its
  // last entry.
  EXPECT_EQ(field(dialog, 1084), "15");
  EXPECT_EQ(field(dialog, 1082), "500000");
  EXPECT_EQ(field(dialog, 1078), "2,0");
  EXPECT_FALSE(checked(dialog, id(1000)));
  EXPECT_EQ(control<QCheckBox>(dialog, id(1000))->text(), "Zeitanzeige");
  EXPECT_EQ(control<QLabel>(dialog, id(1083))->text(), "Rücksprunggröße");
  EXPECT_EQ(control<QLabel>(dialog, id(1081))->text(), "Datenspeichergröße");
  EXPECT_EQ(control<QLabel>(dialog, id(1092))->text(), "Eingabe des Zoom Faktors");
  EXPECT_EQ(control<QAbstractButton>(dialog, "cancel")->text(), "Abbrechen");
  // A read-only field leaves the arrows as the way to change the value, so it stays on a table
  // entry.
  EXPECT_TRUE(control<QLineEdit>(dialog, id(1078))->isReadOnly());
  // Opening changed nothing.
  EXPECT_EQ(settings.traceBackPercent, 12);
}

TEST_F(OptionsDialogTest, TheArrowsStepThroughEachTableAndStopAtItsEnds) {
  OptionsModel model(settings, 5000, Language::English);
  OptionsDialog dialog(model, catalogue);
  dialog.show();
  click(dialog, id(1085) + "Down");  // trace back 10 -> 7
  // One-digit values are padded with a space to two characters.
  EXPECT_EQ(field(dialog, 1084), " 7");
  // More clicks than there are entries left: the value must rest at the lower end instead of
  // wrapping round.
  for (int i = 0; i < 5; ++i) click(dialog, id(1085) + "Down");
  EXPECT_EQ(field(dialog, 1084), " 4");
  for (int i = 0; i < 10; ++i) click(dialog, id(1080) + "Up");
  EXPECT_EQ(field(dialog, 1082), "500000");
  click(dialog, id(1076) + "Up");  // zoom 1.0 -> 1.5, English separator
  EXPECT_EQ(field(dialog, 1078), "1.5");
  click(dialog, id(1000));
  click(dialog, id(1000));
  click(dialog, id(1000));
  EXPECT_FALSE(checked(dialog, id(1000)));  // on at the start, three toggles later off
  // The model follows each click at once, before any OK.
  EXPECT_FALSE(model.showTime());
  EXPECT_EQ(model.traceBack(), 4);
  EXPECT_EQ(model.capacity(), 500000);
}

TEST_F(OptionsDialogTest, CancelLeavesEverythingAndOkAppliesWhatTheFieldsShow) {
  Tables tables;
  ASSERT_TRUE(tables.ring.allocate(5000));
  // After this the ring holds one entry, which tells the old ring from a renewed one: count() is 1
  // after Cancel and 0 after OK.
  tables.ring.reset(1000, SampleTime{});
  settings.traceBackPercent = 12;

  testing::onNextModal([](QDialog& d) {
    click(d, id(1080) + "Up");
    click(d, "cancel");
  });
  OptionsOutcome outcome = runOptions(nullptr, settings, tables.ring, bus, catalogue);
  EXPECT_FALSE(outcome.accepted);
  EXPECT_EQ(settings.traceBackPercent, 12);
  EXPECT_EQ(tables.ring.count(), 1);
  EXPECT_TRUE(bus.records().empty());

  testing::onNextModal([](QDialog& d) {
    click(d, id(1080) + "Up");  // 5000 -> 10000
    click(d, "ok");
  });
  outcome = runOptions(nullptr, settings, tables.ring, bus, catalogue);
  EXPECT_TRUE(outcome.accepted);
  EXPECT_EQ(outcome.result, OptionsResult::RingRenewed);
  // Nobody touched this field, yet OK stores the 15 it showed in place of 12.
  EXPECT_EQ(settings.traceBackPercent, 15);
  // Going from 5000 to 10000 entries renews the ring, which drops its samples; the big text pane
  // is told once.
  EXPECT_EQ(tables.ring.capacity(), 10000);
  EXPECT_EQ(tables.ring.count(), 0);
  EXPECT_EQ(bus.countViewUpdates(WindowId::BigTextPane), 1);
}

TEST_F(OptionsDialogTest, AboutShowsTheProductTextOfTheLanguage) {
  for (Language lang : {Language::German, Language::English}) {
    catalogue.applyLanguage(lang);
    // Built anew in each round, after the catalogue has switched language.
    AboutDialog dialog(catalogue);
    dialog.show();
    testing::saveShot(dialog, lang == Language::German ? "about-de" : "about-en");
    EXPECT_EQ(control<QLabel>(dialog, "text")->text().toStdString(),
              catalogue.text(Row::ProductVersionByTeam));
    EXPECT_FALSE(control<QLabel>(dialog, "icon")->pixmap().isNull());
    click(dialog, "ok");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
}

TEST(OptionsCommand, TheChartViewIsRedrawnAfterEitherButtonAndScrolledToTheTopAfterOk) {
  testing::qtApp();
  testing::TestContext ctx;
  DialogHost host(ctx.app, ctx.queue);
  int scrolls = 0, redraws = 0;
  // Only the scroll and redraw callbacks are filled in, each with its own counter.
  host.setChartView({nullptr, [&] { ++scrolls; }, [&] { ++redraws; }, {}});
  ctx.settings.showTime = true;

  testing::onNextModal([](QDialog& d) {
    click(d, id(1000));
    click(d, "cancel");
  });
  host.options();
  // Cancel still redraws, but neither scrolls nor keeps the toggled box.
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(scrolls, 0);
  EXPECT_TRUE(ctx.settings.showTime);

  testing::onNextModal([](QDialog& d) {
    click(d, id(1000));
    click(d, "ok");
  });
  host.options();
  // The counters run on from the Cancel round, so 2 means one more redraw, and the single scroll
  // belongs to OK.
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(scrolls, 1);
  EXPECT_FALSE(ctx.settings.showTime);
}

}  // namespace
}  // namespace vq
