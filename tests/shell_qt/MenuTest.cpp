// Both menu bars as the frame shows them (texts and ids in order), the tool bar, and the enabling
// and check marks of every command in the states that decide them, on the pure rule and on the
// frame's own menus and buttons.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>
#include <QWhatsThis>
#include <fstream>
#include <map>

#include "ShellQtSupport.h"
#include "core/Playback.h"
#include "core/RecordingWriter.h"
#include "shell/CommandState.h"

namespace vq::testing {
namespace {

// One menu entry: the command number and the caption, with mnemonic and shortcut text. The caption
// is not owned; it points to a literal in the expected tables and into a separate string store for
// menus read from the frame.
struct Item {
  int id;
  const char* text;
};
// One top-level menu with its entries in order. The title is borrowed in the same way as the
// captions.
struct Popup {
  const char* title;
  std::vector<Item> items;
};

// clang-format off
const std::vector<Popup> kGerman = {
    {"Datei", {{57601, "Daten speichern unter ..."}, {57602, "&Schließen"},
               {32826, "Wiedergabe starten"}, {32847, "Wiedergabe beenden"},
               {32901, "Station beobachten ..."}, {57607, "&Drucken...\tStrg+P"}, {57609, "Sei&tenansicht"},
               {57606, "Drucker&einrichtung..."}, {57616, "Letzte Datei"}, {57665, "&Beenden"}}},
    {"Start / Stop", {{32771, "Start"}, {32772, "Stop"}, {32849, "Display Löschen"},
                      {32820, "Restart"}, {32822, "Start GDM705 Grafikmode"}}},
    {"Einstellungen", {{32805, "Com - Meßgeräte"}, {32818, "Optionen"}, {32809, "Sprache"}, {32900, "MQTT ..."}}},
    {"Graphen", {{32793, "Graphen neu"}, {32834, "Graphen ändern"}, {32806, "Graphen löschen"}}},
    {"Updaterate", {{32773, "Maximale Geschwindigkeit"}, {32774, "0,5 sec"}, {32775, "1 sec"},
                    {32776, "2 sec"}, {32777, "5 sec"}, {32778, "10 sec"}, {32779, "20 sec"},
                    {32780, "60 sec"}}},
    {"Fenster", {{32828, "Großtext"}, {32790, "Bargraph"}, {32833, "Zeigerinstrument"},
                 {32835, "X-Y Anzeige"}, {32910, "Statistik"}, {32911, "Cursor"}}},
    {"&?", {{57667, "&Hilfethemen"}, {57664, "Inf&o über Velquor"}}},
};
// The languages differ in more than captions: playback is ended by 32848 here and by 32847 in the
// German menu, so a rule for one number has to exist for the other too.
const std::vector<Popup> kEnglish = {
    {"File", {{57601, "Save on File"}, {57602, "&Close"}, {32826, "Read Start"},
              {32848, "Read Stop"}, {32901, "Watch station ..."}, {57607, "&Print...\tStrg+P"}, {57609, "Preview"},
              {57606, "Printer Setup"}, {57616, "Letzte Datei"}, {57665, "&Exit"}}},
    {"Start / Stop", {{32771, "Start"}, {32772, "Stop"}, {32849, "Clear Display"},
                      {32820, "Restart"}, {32822, "Start GDM705 Graphics mode"}}},
    {"Settings", {{32805, "Com - Meter"}, {32818, "Options"}, {32809, "Language"}, {32900, "MQTT ..."}}},
    {"Graph", {{32793, "Graph new"}, {32834, "Graph change"}, {32806, "Graph delete"}}},
    {"Updaterate", {{32773, "Maximum Speed"}, {32774, "0,5 sec"}, {32775, "1 sec"},
                    {32776, "2 sec"}, {32777, "5 sec"}, {32778, "10 sec"}, {32779, "20 sec"},
                    {32780, "60 sec"}}},
    {"Windows", {{32828, "Big Text"}, {32790, "Bar Graph"}, {32833, "Pointer Meter"},
                 {32835, "X-Y Display"}, {32910, "Statistics"}, {32911, "Cursors"}}},
    {"&?", {{57667, "&Helpitems"}, {57664, "Inf&o"}}},
};
// clang-format on

std::vector<Popup> shownMenus(QMenuBar* bar, std::vector<std::string>& storage) {
  // Reads the menu bar into the same form as the expected tables. The result points into storage,
  // which the caller must keep alive and unchanged while using it.
  std::vector<Popup> shown;
  // The reserve keeps the pointers valid: a growing vector would move its strings, and short ones
  // hold their characters inside the object. Each bar needs 45 entries, 7 titles and 38 captions,
  // well below 256.
  storage.reserve(256);
  for (QAction* top : bar->actions()) {
    storage.push_back(top->text().toStdString());
    Popup p{storage.back().c_str(), {}};
    for (QAction* a : top->menu()->actions()) {
      // Separators are left out, so the comparison does not notice where they stand.
      if (a->isSeparator()) continue;
      storage.push_back(a->text().toStdString());
      // The command number travels in the action's data, for menus and tool bar alike.
      p.items.push_back({a->data().toInt(), storage.back().c_str()});
    }
    shown.push_back(std::move(p));
  }
  return shown;
}

// Sizes are compared before the entries, since the loops index both lists. A failed ASSERT leaves
// just this helper; the calling test goes on.
void expectMenus(QMenuBar* bar, const std::vector<Popup>& expected) {
  std::vector<std::string> storage;
  const std::vector<Popup> shown = shownMenus(bar, storage);
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t m = 0; m < expected.size(); ++m) {
    EXPECT_STREQ(shown[m].title, expected[m].title);
    ASSERT_EQ(shown[m].items.size(), expected[m].items.size()) << expected[m].title;
    for (std::size_t i = 0; i < expected[m].items.size(); ++i) {
      EXPECT_EQ(shown[m].items[i].id, expected[m].items[i].id) << expected[m].title << " " << i;
      EXPECT_STREQ(shown[m].items[i].text, expected[m].items[i].text);
    }
  }
}

// Takes the place of the program's dialogs: it answers whether a display window is open and counts
// the calls for context help, without opening a window.
class Windows : public Dialogs {
 public:
  bool open = false;
  int contextHelps = 0;
  // The same answer for every display window, so the tests see them open or closed together.
  bool displayWindowOpen(DisplayWindow) const override { return open; }
  void contextHelp() override { ++contextHelps; }
};

// Starts the program in English on a profile of its own and ends it after each test. Tests reach
// the menus through the frame and change states through the context.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<AppRun>(profile.path());
    run->language.results = {Language::English};
    // Set before start() so that the program runs with these dialogs. The run takes ownership;
    // windows is just a view of the object for the tests to steer it.
    run->makeDialogs = [this](AppContext&) {
      auto d = std::make_unique<Windows>();
      windows = d.get();
      return d;
    };
    ASSERT_TRUE(run->start());
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, hence the check for a run that was never made.
    if (!run) return;
    AppContext& c = run->context();
    // The tests set these flags by hand, with no measurement or detection behind them; they are
    // cleared so that close() ends an idle program.
    c.state.measurementRunning = false;
    c.state.detectionRunning = false;
    run->close();
  }

  // Declared before run and therefore destroyed after it, so the profile is still there while the
  // program goes away.
  TempProfile profile;
  std::unique_ptr<AppRun> run;
  Windows* windows = nullptr;
};

// The bar is first read as started, in English, and then after a change to German in the running
// program, so the rebuilt menu is covered as well.
TEST_F(MenuTest, BothMenuBarsShowEveryTextAndIdInOrder) {
  expectMenus(run->frame().menuBar(), kEnglish);
  run->frame().setMenuLanguage(Language::German);
  expectMenus(run->frame().menuBar(), kGerman);
  EXPECT_EQ(run->frame().menuBar()->objectName(), QStringLiteral("menu129"));
}

TEST_F(MenuTest, F1AndShiftF1BothOpenTheContextHelp) {
  for (const char* key : {"F1", "Shift+F1"}) {
    SCOPED_TRACE(key);
    const int before = windows->contextHelps;
    int found = 0;
    for (QShortcut* s : run->frame().findChildren<QShortcut*>()) {
      if (s->key() != QKeySequence(QString::fromLatin1(key))) continue;
      ++found;
      // The signal is emitted directly, so the test needs neither keyboard focus nor an active
      // window.
      emit s->activated();
    }
    // Exactly one per key: with two active shortcuts on the same key Qt reports an ambiguity and
    // does not emit activated().
    EXPECT_EQ(found, 1);
    EXPECT_EQ(windows->contextHelps, before + 1);
    // Shift+F1 is the usual key for Qt's own "What's This?" mode, which must not start beside the
    // context help.
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
  }
}

TEST_F(MenuTest, TheToolBarHasItsButtonsInOrderWithSeparatorsAndTheirMenuTextsAsTips) {
  // A 0 stands for a separator, so unlike the menu comparison this one checks the positions of the
  // separators too.
  const std::vector<int> expected = {32826, 57602, 57601, 0,     32771, 32822, 32772, 0,
                                     32828, 32790, 32833, 32835, 0,     57607, 57667};
  std::vector<int> shown;
  for (QAction* a : run->frame().toolBar()->actions()) {
    shown.push_back(a->isSeparator() ? 0 : a->data().toInt());
    if (!a->isSeparator()) {
      // This also catches a missing picture, because an empty icon gives a pixmap of size zero.
      EXPECT_EQ(a->icon().pixmap(16, 15).size(), QSize(16, 15));
    }
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(run->frame().toolBar()->iconSize(), QSize(16, 15));

  // The tips follow the menus' language, without mnemonics and shortcuts.
  const std::map<int, std::pair<const char*, const char*>> tips = {
      {32826, {"Wiedergabe starten", "Read Start"}},
      {57602, {"Schließen", "Close"}},
      {57601, {"Daten speichern unter ...", "Save on File"}},
      {32771, {"Start", "Start"}},
      {32822, {"Start GDM705 Grafikmode", "Start GDM705 Graphics mode"}},
      {32772, {"Stop", "Stop"}},
      {57607, {"Drucken...", "Print..."}},
      {57667, {"Hilfethemen", "Helpitems"}},
  };
  // German comes twice so that the way back from English is checked as well as the way there.
  for (const Language language : {Language::German, Language::English, Language::German}) {
    run->frame().setMenuLanguage(language);
    for (QAction* a : run->frame().toolBar()->actions()) {
      if (a->isSeparator()) continue;
      const int id = a->data().toInt();
      const QString tip = a->toolTip();
      EXPECT_FALSE(tip.isEmpty()) << id;
      // The tip is the menu text without its marks: "&Drucken...\tStrg+P" loses the "&" and
      // everything from the tab on, leaving "Drucken...".
      EXPECT_FALSE(tip.contains(QLatin1Char('&')) || tip.contains(QLatin1Char('\t'))) << id;
      const auto known = tips.find(id);
      // Buttons without an entry in the table, such as 32828, are checked just for a tip that is
      // present and free of marks.
      if (known == tips.end()) continue;
      const char* want = language == Language::German ? known->second.first : known->second.second;
      EXPECT_EQ(tip.toStdString(), want) << id;
    }
  }
}

// The states that decide the rules; the update rate is 1000 ms in all of them.
enum State { Idle, Measuring, Detecting, Recording, Playing, WindowsOpen, kStates };

// One command and its expected look in each state. The columns follow the order of State, so a new
// state needs its place in the enum and a cell in every row.
struct Rule {
  int id;
  // The first character decides enabling and the second the check mark: "-C" is disabled and
  // checked. For a cell of one character the second is the terminating zero, which reads as no
  // mark.
  const char* cells[kStates];  // "E" enabled, "-" disabled, a trailing "C": check mark
};

// clang-format off
const Rule kRules[] = {
    //            idle  measure detect record  play  windows
    {57601, {"E",  "E",  "E",  "-",  "-",  "E"}},   // Save on File
    {57602, {"-",  "-",  "-",  "E",  "-",  "-"}},   // Close
    {32826, {"E",  "-",  "E",  "E",  "-",  "E"}},   // Read Start
    {32847, {"-",  "-",  "-",  "-",  "E",  "-"}},   // Wiedergabe beenden
    {32848, {"-",  "-",  "-",  "-",  "E",  "-"}},   // Read Stop
    {32901, {"E",  "-",  "-",  "E",  "-",  "E"}},   // Watch station
    {57607, {"E",  "E",  "E",  "E",  "E",  "E"}},   // Print
    {57609, {"E",  "E",  "E",  "E",  "E",  "E"}},   // Preview
    {57606, {"E",  "E",  "E",  "E",  "E",  "E"}},   // Printer Setup
    {57616, {"-",  "-",  "-",  "-",  "-",  "-"}},   // Letzte Datei
    {57665, {"E",  "E",  "E",  "E",  "E",  "E"}},   // Exit
    {32771, {"E",  "-",  "-",  "E",  "E",  "E"}},   // Start
    {32772, {"-",  "E",  "-",  "-",  "E",  "-"}},   // Stop
    {32849, {"E",  "-",  "E",  "E",  "E",  "E"}},   // Clear Display
    {32820, {"-",  "E",  "-",  "-",  "-",  "-"}},   // Restart
    {32822, {"E",  "-",  "-",  "E",  "E",  "E"}},   // Start GDM705
    {32805, {"E",  "-",  "-",  "E",  "-",  "E"}},   // Com - Meter
    {32818, {"E",  "E",  "E",  "E",  "E",  "E"}},   // Options
    {32809, {"E",  "E",  "E",  "E",  "E",  "E"}},   // Language
    {32793, {"E",  "E",  "-",  "E",  "E",  "E"}},   // Graph new
    {32834, {"E",  "E",  "-",  "E",  "E",  "E"}},   // Graph change
    {32806, {"E",  "E",  "-",  "E",  "E",  "E"}},   // Graph delete
    {32773, {"E",  "E",  "E",  "E",  "-",  "E"}},   // Maximum Speed
    {32774, {"E",  "E",  "E",  "E",  "-",  "E"}},   // 0,5 sec
    {32775, {"-C", "-C", "-C", "-C", "-C", "-C"}},  // 1 sec: the current rate
    {32776, {"E",  "E",  "E",  "E",  "-",  "E"}},   // 2 sec
    {32780, {"E",  "E",  "E",  "E",  "-",  "E"}},   // 60 sec
    {32828, {"E",  "E",  "E",  "E",  "-",  "-C"}},  // Big Text
    {32790, {"E",  "E",  "E",  "E",  "-",  "-C"}},  // Bar Graph
    {32833, {"E",  "E",  "E",  "E",  "-",  "-C"}},  // Pointer Meter
    {32835, {"E",  "E",  "E",  "E",  "-",  "-C"}},  // X-Y Display
    {32910, {"E",  "E",  "E",  "E",  "E",  "E"}},   // Statistics (hidden in every state)
    {32911, {"E",  "E",  "E",  "E",  "E",  "E"}},   // Cursors (hidden in every state)
    {57667, {"E",  "E",  "E",  "E",  "E",  "E"}},   // Help topics
    {57664, {"E",  "E",  "E",  "E",  "E",  "E"}},   // About
};
// clang-format on

CommandUi expected(const char* cell) { return {cell[0] == 'E', cell[1] == 'C'}; }

// Sets at most one condition, so a failing cell points to a single cause; Idle sets none. What is
// not set here, such as the update rate, keeps its default.
CommandState stateOf(State s) {
  CommandState c;
  c.measurementRunning = s == Measuring;
  c.detectionRunning = s == Detecting;
  c.recording = s == Recording;
  c.playbackActive = s == Playing;
  // All display windows count as open together, which is why the last column marks all four of
  // them.
  c.windowOpen.fill(s == WindowsOpen);
  return c;
}

// Asks the pure rule, without a frame. For example, 32771 in state Measuring has the cell "-", so
// it must be neither enabled nor checked.
TEST(CommandRules, EveryCommandIsEnabledAndCheckedAsItsRuleSays) {
  for (const Rule& rule : kRules) {
    for (int s = 0; s < kStates; ++s) {
      EXPECT_EQ(commandUi(rule.id, stateOf(State(s))), expected(rule.cells[s]))
          << "command " << rule.id << " state " << s;
    }
  }
}

// The eight periods belong to the eight commands from 32773 to 32780. With 1000 ms, 32775 alone is
// checked and disabled while the other seven stay enabled.
TEST(CommandRules, OnlyTheCurrentRateIsMarkedAndDisabled) {
  for (const int32_t rate : {250, 500, 1000, 2000, 5000, 10000, 20000, 60000}) {
    CommandState s;
    s.updateRateMs = rate;
    int marked = 0;
    for (int id = 32773; id <= 32780; ++id) {
      const CommandUi ui = commandUi(id, s);
      EXPECT_EQ(ui.checked, ratePeriodOf(id) == rate);
      EXPECT_EQ(ui.enabled, !ui.checked);
      marked += ui.checked;
    }
    // Needed beside the checks in the loop: if no command had the period, those would all hold
    // with nothing marked.
    EXPECT_EQ(marked, 1);
  }
}

// A watched station is read-only: nothing that measures or sets up here, while the views, the
// recording of what arrives and the help stay.
TEST(CommandRules, WhileWatchingOnlyTheViewsRecordingAndTheProgramsOwnCommandsAreEnabled) {
  CommandState s;
  s.watching = true;
  for (const int id : {cmd::Start, cmd::StartGdm705, cmd::Stop, cmd::Restart, cmd::ClearDisplay,
                       cmd::ReadStart, cmd::ComMeter, cmd::Mqtt, cmd::WatchStation, cmd::GraphNew,
                       cmd::GraphChange, cmd::GraphDelete, cmd::RateMax, cmd::Rate60})
    EXPECT_FALSE(commandUi(id, s).enabled) << id;
  for (const int id : {cmd::BigText, cmd::BarGraph, cmd::XYDisplay, cmd::SaveOnFile, cmd::Language,
                       cmd::Options, cmd::HelpTopics, cmd::Exit})
    EXPECT_TRUE(commandUi(id, s).enabled) << id;
  // Save on File and Close exclude each other: recording can be started until one runs, and closed
  // just while it runs. Watching does not change that.
  EXPECT_FALSE(commandUi(cmd::Close, s).enabled);
  s.recording = true;
  EXPECT_FALSE(commandUi(cmd::SaveOnFile, s).enabled);
  EXPECT_TRUE(commandUi(cmd::Close, s).enabled);
  // The mark for the current rate stays visible while watching, although the rates cannot be
  // chosen then.
  EXPECT_TRUE(commandUi(cmd::Rate1, s).checked);
}

// Writes a very short recording that playback accepts and returns its path. The stream is closed
// on return, so the content is on disk before a caller opens it.
std::string writeRecording(const TempProfile& where) {
  const std::string path = where.dir.filePath(QStringLiteral("short.CMM")).toStdString();
  std::ofstream f(path, std::ios::binary);
  f << "U 01/15/03 10:00:00   0  1000\nC 1 1\n"
       "K 1 1 256 256 0 0 0 0 0 0  1.0000e+000  1.0000e+000  1.0000e+000 V\n"
       "M 01/15/03 10:00:01   0 1 1.0000e+000    V\n";
  return path;
}

// Takes the rules to the real frame: each state is set up in the running program, then menus and
// buttons are brought up to date and compared with the table.
TEST_F(MenuTest, TheFramesMenusAndToolBarFollowTheRulesInEveryState) {
  AppContext& c = run->context();
  CMainFrame& frame = run->frame();
  const std::string recording = profile.dir.filePath(QStringLiteral("rec.CMM")).toStdString();
  const std::string played = writeRecording(profile);
  for (int s = 0; s < kStates; ++s) {
    // Assigned in every round, so each round also clears what the one before had set.
    c.state.measurementRunning = s == Measuring;
    c.state.detectionRunning = s == Detecting;
    windows->open = s == WindowsOpen;
    std::string error;
    if (s == Recording) {
      // Recording and playback are really started, since no flag is set for them here; the frame
      // has to learn of them from the recorder and the playback themselves.
      ASSERT_TRUE(c.recorder.open(recording, error)) << error;
    }
    if (s == Playing) {
      ASSERT_TRUE(c.playback.readStart(played));
    }

    frame.updateToolBar();
    for (QAction* top : frame.menuBar()->actions()) {
      QMenu* menu = top->menu();
      // Stands for opening the menu: the entries are brought up to date on this signal, and
      // nothing has to appear on the screen.
      emit menu->aboutToShow();
      for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const int id = a->data().toInt();
        // Entries without a rule, such as 32777, are passed over. The German 32847 does not occur
        // in this English bar; the test of the pure rule covers it.
        for (const Rule& rule : kRules) {
          if (rule.id != id) continue;
          const CommandUi want = expected(rule.cells[s]);
          EXPECT_EQ(a->isEnabled(), want.enabled) << "menu item " << id << " state " << s;
          EXPECT_EQ(a->isChecked(), want.checked) << "menu item " << id << " state " << s;
          // Not every command has a button. For those that do, enabling alone is compared, not the
          // check mark.
          if (QAction* button = frame.toolBarAction(id)) {
            EXPECT_EQ(button->isEnabled(), want.enabled) << "button " << id << " state " << s;
          }
        }
      }
    }
    // Ended before the next round, otherwise the recording would still run in the state Playing
    // and change its cells; the same goes for playback and the state after it.
    if (s == Recording) c.recorder.close();
    if (s == Playing) c.playback.readStop();
  }
}

// Calls the commands directly, past the greyed menu entry, so executeCommand() has to ask the rule
// itself.
TEST_F(MenuTest, ADisabledCommandDoesNothingWhenItsShortcutOrAStaleButtonFires) {
  // Close without a recording: nothing is reported, no file dialog for Save on File while
  // playing back.
  run->frame().executeCommand(57602);
  // No box means that Close was dropped before it could report anything.
  EXPECT_TRUE(run->ui().boxes().empty());
  const std::string played = writeRecording(profile);
  // A running playback disables Save on File, as its cell in the column Playing says, so the
  // command below must not ask for a file name.
  ASSERT_TRUE(run->context().playback.readStart(played));
  run->frame().executeCommand(57601);
  EXPECT_TRUE(run->ui().fileRequests().empty());
  // Back to idle, where Save on File is enabled again; without this the shortcut below would be
  // refused as well.
  run->context().playback.readStop();
  // Ctrl+O, now that its command is enabled.
  QShortcut* ctrlO = nullptr;
  for (QShortcut* sc : run->frame().findChildren<QShortcut*>()) {
    if (sc->key() == QKeySequence(QStringLiteral("Ctrl+O"))) ctrlO = sc;
  }
  // Stops the test before the pointer is used if the frame has no such shortcut.
  ASSERT_NE(ctrlO, nullptr);
  emit ctrlO->activated();
  // Exactly one request in total: the refused command left none and the shortcut ran once.
  ASSERT_EQ(run->ui().fileRequests().size(), 1u);
  // Ctrl+O leads to a dialog for saving, not for opening, with the recording's extension preset.
  EXPECT_TRUE(run->ui().fileRequests()[0].save);
  EXPECT_EQ(run->ui().fileRequests()[0].defaultExtension, "CMM");
  EXPECT_EQ(run->ui().fileRequests()[0].initialName, "*.CMM");
}

}  // namespace
}  // namespace vq::testing
