#include "Journeys.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "displays/ChartCursors.h"
#include "displays/ScaleMenu.h"
#include "displays/qt/ChartWidget.h"
#include "shell/CommandIds.h"
#include "shell/qt/Application.h"
#include "shell/qt/CursorPanel.h"
#include "shell/qt/MainFrame.h"
#include "shell/qt/OrbanelView.h"
#include "shell/qt/StatisticsPanel.h"

namespace vq::journey {

namespace {

std::set<QWidget*> visibleWindows() {
  std::set<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->isWindow()) shown.insert(w);
  }
  return shown;
}

// The commands of both menus that open a dialog or a window of their own (Language is a step
// of its own: it changes the menus).
const std::set<int> kDialogCommands = {cmd::SaveOnFile,  cmd::ReadStart,    cmd::Print,
                                       cmd::Preview,     cmd::PrinterSetup, cmd::ComMeter,
                                       cmd::Options,     cmd::GraphNew,     cmd::GraphChange,
                                       cmd::GraphDelete, cmd::HelpTopics,   cmd::About};

// Checks of faults not mended yet: the journey goes on without them and says why. An entry goes
// with its fix.
const std::map<std::string, std::string> kDisabled = {};

class Base : public Journey {
 public:
  using Journey::Journey;

 protected:
  // True (after saying so) when the check `key` is disabled.
  bool disabled(const std::string& key) {
    const auto found = kDisabled.find(key);
    if (found == kDisabled.end()) return false;
    std::printf("journey %s: check \"%s\" DISABLED: %s\n", name().c_str(), key.c_str(),
                found->second.c_str());
    std::fflush(stdout);
    return true;
  }

  // Opens a dialog by its menu item and answers every modal widget it shows with Escape after
  // `open` (the measurement goes on meanwhile); closes a window it opened instead.
  void openAndClose(int id, const std::string& text, Ms open) {
    step("menu item \"" + text + "\" opened for " + std::to_string(open.count()) +
             " ms, then closed",
         [&] {
           const std::set<QWidget*> before = onUi([] { return visibleWindows(); });
           auto returned = post([this, id] { triggerMenuItem(id); });
           for (int boxes = 0; boxes < 4; ++boxes) {
             waitFor([returned] { return returned->load() || modal() != nullptr; }, 10s,
                     "neither a dialog came up nor did the command return");
             if (returned->load() && onUi([] { return modal() == nullptr; })) break;
             hold(open);
             escapeModal(returned);
           }
           // A window of its own (the help): it must show its text; closed as the user would.
           const std::string missing = onUi([&before] {
             std::string text;
             for (QWidget* w : visibleWindows()) {
               if (before.count(w) != 0) continue;
               for (auto* browser : w->findChildren<QTextBrowser*>()) {
                 const QString shown = browser->toPlainText();
                 if (shown.contains(QStringLiteral("was not found")) ||
                     shown.contains(QStringLiteral("nicht gefunden")))
                   text = shown.toStdString();
               }
               w->close();
             }
             return text;
           });
           expect(missing.empty(), "the window shows: " + missing);
         });
  }

  // The chart pane made narrow at its splitter, so that the chart reaches its right edge (and
  // jumps) within seconds: from then on a redraw must still find the newest samples.
  void narrowChartFilledOnce() {
    step("the chart pane narrowed by its splitter, samples until the chart jumped", [&] {
      onUi([this] {
        auto* splitter = frame().findChild<QSplitter*>();
        if (splitter == nullptr) return false;
        const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
        splitter->setSizes({40, total - 40});
        return true;
      });
      waitFor([this] { return frame().chartView()->chart().view().hScroll() > 0; }, 20s,
              "the chart never reached its right edge");
    });
  }

  // Every enabled dialog command of the current menu bar, in menu order.
  void everyDialogOfTheMenu() {
    struct Item {
      int id;
      std::string text;
    };
    const std::vector<Item> items = onUi([this] {
      std::vector<Item> found;
      for (QAction* top : frame().menuBar()->actions()) {
        if (top->menu() == nullptr) continue;
        frame().updateMenu(top->menu());
        for (QAction* a : top->menu()->actions()) {
          const int id = a->data().toInt();
          if (a->isSeparator() || kDialogCommands.count(id) == 0) continue;
          if (a->isEnabled()) found.push_back({id, a->text().remove('&').toStdString()});
        }
      }
      return found;
    });
    expect(items.size() >= 8, "the menu has only " + std::to_string(items.size()) +
                                  " enabled dialog items while measuring");
    for (const Item& item : items) {
      // Options is held as long as a user reads it; a chart that stops following while a modal
      // dialog is open falls behind by all the samples of that time.
      openAndClose(item.id, item.text, item.id == cmd::Options ? 2000ms : 300ms);
    }
  }

  // The zoom field of the open Options dialog.
  std::string zoomText() {
    return onUi([] {
      auto* field = modal()->findChild<QLineEdit*>(QStringLiteral("control1078"));
      // The field shows a decimal comma in both languages.
      return field ? field->text().replace(',', '.').trimmed().toStdString() : std::string("?");
    });
  }

  void zoomTo(const std::string& wanted, bool up) {
    step("Options: zoom factor to " + wanted + ", OK", [&] {
      auto returned = post([this] { triggerMenuItem(cmd::Options); });
      waitForModal("QDialog");
      for (int clicks = 0; zoomText() != wanted; ++clicks) {
        expect(clicks < 40, "the zoom field never read " + wanted + " (" + zoomText() + ")");
        onUi([up] {
          auto* arrow = modal()->findChild<QToolButton*>(up ? QStringLiteral("control1076Up")
                                                            : QStringLiteral("control1076Down"));
          if (arrow) QTest::mouseClick(arrow, Qt::LeftButton);
          return arrow != nullptr;
        });
      }
      acceptModal(returned);
      const double zoom = std::stod(wanted);
      expect(onUi([this, zoom] { return app().context().settings.zoomFactor == float(zoom); }),
             "the zoom factor was not taken");
      // A zoom above 1 makes the plot taller than the pane: the vertical bar scrolls it.
      const bool scrolls = onUi([this] {
        const QScrollBar& bar = frame().chartView()->chart().verticalBar();
        return bar.isVisible() && bar.maximum() > 0;
      });
      expect(scrolls == (zoom > 1.0), zoom > 1.0 ? "the taller plot has no vertical scroll bar"
                                                 : "the plot of zoom 1 still scrolls");
    });
  }

  void chooseLanguage(bool german) {
    step(german ? "Language: Deutsch" : "Language: English", [&] {
      auto returned = post([this] { triggerMenuItem(cmd::Language); });
      waitForModal("QDialog");
      onUi([german] {
        auto* radio = modal()->findChild<QRadioButton*>(german ? QStringLiteral("deutsch")
                                                               : QStringLiteral("english"));
        if (radio) clickRadio(radio);
        return true;
      });
      acceptModal(returned);
      const Language wanted = german ? Language::German : Language::English;
      expect(onUi([this, wanted] { return frame().menuLanguage() == wanted; }),
             "the menu bar kept its language");
    });
  }

  void command(int id, const std::string& title, bool follows = true) {
    step(
        title, [&] { expect(onUi([this, id] { return triggerMenuItem(id); }), "it is disabled"); },
        follows);
  }
};

class Zoom : public Base {
 public:
  using Base::Base;
  void run() override {
    answerFirstStart(false);
    startMeasuring();
    if (disabled("zoom above 1")) return;
    zoomTo("1.5", true);
    zoomTo("2.0", true);
    zoomTo("1.0", false);
  }
};

class DialogsGermanThenEnglish : public Base {
 public:
  using Base::Base;
  void run() override {
    answerFirstStart(true);
    startMeasuring();
    narrowChartFilledOnce();
    everyDialogOfTheMenu();
    chooseLanguage(false);
  }
};

class DialogsEnglish : public Base {
 public:
  using Base::Base;
  void run() override {
    answerFirstStart(false);
    startMeasuring();
    narrowChartFilledOnce();
    everyDialogOfTheMenu();
    chooseLanguage(true);
  }
};

// The statistics panel while measuring at the fastest rate and recording: its run figures are
// those of the recording written in the same run. With VQ_JOURNEY_SHOTS set, the frame with the
// panel is saved there as statistics-en.png (statistics-de.png for the German journey).
class Statistics : public Base {
 public:
  Statistics(Application& app, std::string name, std::string folder, bool german)
      : Base(app, std::move(name)), file_(std::move(folder) + "/statistics.CMM"), german_(german) {}
  void run() override {
    answerFirstStart(german_);
    answerFileDialog(cmd::SaveOnFile, file_, "Save on File: " + file_);
    startMeasuring();
    step("Windows, Statistics: the panel beside the chart", [&] {
      expect(onUi([this] { return triggerMenuItem(cmd::Statistics); }), "Statistics is disabled");
      waitFor([this] { return frame().statisticsPanel()->isVisible(); }, 5s, "no panel");
    });
    step("3 s of samples counted", [&] {
      hold(3s);
      expect(count() >= 10, "the panel counted " + std::to_string(count()) + " samples");
      if (const char* shots = std::getenv("VQ_JOURNEY_SHOTS")) {
        onUi([&] {
          return frame().grab().save(
              QString::fromLocal8Bit(shots) +
              QStringLiteral("/statistics-%1.png").arg(german_ ? "de" : "en"));
        });
      }
    });
    command(cmd::Stop, "Stop (it ends the recording)");
    step(
        "the panel's count of graph 1 is the recording's sample lines",
        [&] {
          QFile f(QString::fromStdString(file_));
          expect(f.open(QIODevice::ReadOnly), "the recording is missing");
          long lines = 0;
          for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("M ")) ++lines;
          expect(lines > 0 && count() == lines, "the panel counted " + std::to_string(count()) +
                                                    ", the recording has " + std::to_string(lines) +
                                                    " sample lines");
        },
        false);
  }

 private:
  // Graph 1's count in the panel's table.
  long count() {
    const std::string table = onUi([this] { return frame().statisticsPanel()->tableText(); });
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("g1 ", 0) != 0) continue;
      std::istringstream fields(line);
      std::string graph, unit;
      long n = -1;
      fields >> graph >> unit >> n;
      return n;
    }
    return -1;
  }
  std::string file_;
  bool german_;
};

// The chart's axes in units while measuring at the fastest rate: switched on by its context menu,
// every scale covering its graph's live value, a right-hand scale clicked onto the left, and
// switched off again. With VQ_JOURNEY_SHOTS set, the frame goes there as axes-en.png
// (axes-de.png for the German journey).
class Axes : public Base {
 public:
  Axes(Application& app, std::string name, bool german)
      : Base(app, std::move(name)), german_(german) {}
  void run() override {
    answerFirstStart(german_);
    startMeasuring();
    switchAxes(true);
    step("2 s: every scale covers its graph's newest value", [&] {
      hold(2s);
      const std::string wrong = onUi([this] {
        const ChartView& view = chart().view();
        const SampleRing& ring = app().context().tables.ring;
        const SampleRecord& newest =
            ring.slot(ring.position() == 0 ? ring.capacity() - 1 : ring.position() - 1);
        std::string why;
        if (view.scales().size() < 2) why = "fewer than two scales";
        for (const ChartView::GraphScale& scale : view.scales()) {
          const ValueAxis& axis = scale.axis;
          if (axis.ticks.empty()) {
            why += " graph " + std::to_string(scale.graph + 1) + " has no scale values";
            continue;
          }
          const double value = newest.graphValue[scale.graph];
          if (newest.graphValid[scale.graph] && (value > axis.ticks.front().value + axis.step ||
                                                 value < axis.ticks.back().value - axis.step)) {
            why += " graph " + std::to_string(scale.graph + 1) + " reads " + std::to_string(value) +
                   " beyond its scale";
          }
        }
        return why;
      });
      expect(wrong.empty(), wrong);
    });
    step("a click on the first scale right of the plot puts its graph on the left", [&] {
      const int graph = onUi([this] {
        ViewSurface& surface = chart().surface();
        const ChartView::GraphScale& scale = chart().view().scales().at(1);
        QTest::mouseClick(&surface, Qt::LeftButton, {},
                          QPoint(scale.x + scale.width / 2, surface.height() / 2));
        return scale.graph;
      });
      waitFor([this, graph] { return chart().view().scales().at(0).graph == graph; }, 5s,
              "the clicked graph's scale did not come to the left");
      if (const char* shots = std::getenv("VQ_JOURNEY_SHOTS")) {
        hold(40s);  // a picture with a few clock times below the plot
        onUi([&] {
          return frame().grab().save(QString::fromLocal8Bit(shots) +
                                     QStringLiteral("/axes-%1.png").arg(german_ ? "de" : "en"));
        });
      }
    });
    switchAxes(false);
  }

 private:
  ChartWidget& chart() { return frame().chartView()->chart(); }

  // The item of the chart's context menu, chosen with the keyboard as the user may.
  void switchAxes(bool on) {
    const QString item =
        german_ ? QStringLiteral("Achsen in Einheiten") : QStringLiteral("Axes in units");
    step(std::string("the chart's context menu: Axes in units ") + (on ? "on" : "off"), [&] {
      auto returned = post([this] {
        ViewSurface& surface = chart().surface();
        const QPoint at(surface.width() / 2, surface.height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, surface.mapToGlobal(at));
        QCoreApplication::sendEvent(&surface, &event);
      });
      waitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5s, "no context menu");
      const bool chosen = onUi([&item] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return false;
        for (QAction* action : menu->actions()) {
          if (action->text() != item) continue;
          menu->setActiveAction(action);
          QTest::keyClick(menu, Qt::Key_Return);
          return true;
        }
        return false;
      });
      expect(chosen, "the menu has no item \"" + item.toStdString() + "\"");
      waitFor([returned] { return returned->load(); }, 5s, "the menu did not close");
      waitFor(
          [this, on] {
            return app().context().settings.axesInUnits == on &&
                   chart().view().scales().empty() != on;
          },
          5s, "the chart did not switch its axes");
    });
  }

  bool german_;
};

// The cursors while measuring at the fastest rate: Windows → Cursors, cursor A by a click and B
// by Shift+click on the chart, A one sample on by the Right key; the table names both samples'
// times and values, and the cursors stay on their samples while the chart goes on. With
// VQ_JOURNEY_SHOTS set, the frame goes there as cursors-en.png (cursors-de.png in German).
class Cursors : public Base {
 public:
  Cursors(Application& app, std::string name, bool german)
      : Base(app, std::move(name)), german_(german) {}
  void run() override {
    answerFirstStart(german_);
    startMeasuring();
    step("Windows, Cursors: the cursor table beside the chart", [&] {
      expect(onUi([this] { return triggerMenuItem(cmd::Cursors); }), "Cursors is disabled");
      waitFor([this] { return frame().cursorPanel()->isVisible(); }, 5s, "no panel");
    });
    step("2 s, then a click and a Shift+click on the chart, Right once", [&] {
      // A picture wants a longer line.
      hold(std::getenv("VQ_JOURNEY_SHOTS") != nullptr ? 30s : 2s);
      const bool moved = onUi([this] {
        ViewSurface& surface = chart().surface();
        const ChartView& view = chart().view();
        const int32_t left = view.layout().leftMargin;
        const int32_t y = surface.height() / 2;
        // The columns drawn so far (live columns come after the last full redraw).
        const int32_t drawn = view.nextX() - left;
        QTest::mouseClick(&surface, Qt::LeftButton, {}, QPoint(left + drawn / 4, y));
        QTest::mouseClick(&surface, Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(left + drawn * 3 / 4, y));
        if (!view.cursors()[Cursor::A]) return false;
        const std::optional<int32_t> next =
            neighbourSample(app().context().tables.ring, view.cursors()[Cursor::A]->slot, +1);
        QTest::keyClick(&surface, Qt::Key_Right);
        return next && view.cursors()[Cursor::A]->slot == *next;
      });
      expect(moved, "Right did not put cursor A on the next sample");
      const std::string wrong = onUi([this] { return checkTable(); });
      expect(wrong.empty(), wrong);
      if (const char* shots = std::getenv("VQ_JOURNEY_SHOTS")) {
        onUi([&] {
          return frame().grab().save(QString::fromLocal8Bit(shots) +
                                     QStringLiteral("/cursors-%1.png").arg(german_ ? "de" : "en"));
        });
      }
    });
    step("3 s more: both cursors on the same samples", [&] {
      const auto marks = onUi([this] { return chart().view().cursors(); });
      hold(3s);
      const std::string wrong = onUi([this, marks] {
        const CursorPair& now = chart().view().cursors();
        for (const Cursor c : {Cursor::A, Cursor::B}) {
          if (!now[c] || now[c]->slot != marks[c]->slot ||
              now[c]->time.seconds != marks[c]->time.seconds ||
              now[c]->time.millis != marks[c]->time.millis)
            return std::string("a cursor left its sample");
        }
        return checkTable();
      });
      expect(wrong.empty(), wrong);
    });
  }

 private:
  ChartWidget& chart() { return frame().chartView()->chart(); }

  // The table against the ring: both cursors placed, A before B, each line with its sample's
  // time, graph 1's values those of the cursors' samples. UI thread.
  std::string checkTable() {
    const CursorPair& cursors = chart().view().cursors();
    if (!cursors[Cursor::A] || !cursors[Cursor::B]) return "a cursor was not placed";
    const std::string table = frame().cursorPanel()->tableText();
    const Language lang = app().context().settings.currentLanguage;
    const SampleRing& ring = app().context().tables.ring;
    for (const Cursor c : {Cursor::A, Cursor::B}) {
      const SampleRecord& record = ring.slot(cursors[c]->slot);
      const std::string time = cursorTimeText(record.time, app().context().clock, lang);
      if (table.find(time) == std::string::npos) return "the table lacks " + time + ":\n" + table;
    }
    const double dt = (cursors[Cursor::B]->time.seconds - cursors[Cursor::A]->time.seconds) +
                      (cursors[Cursor::B]->time.millis - cursors[Cursor::A]->time.millis) / 1000.0;
    if (dt <= 0) return "B is not after A:\n" + table;
    return {};
  }

  bool german_;
};

class RecordPlayBackStart : public Base {
 public:
  RecordPlayBackStart(Application& app, std::string name, std::string folder)
      : Base(app, std::move(name)), file_(std::move(folder) + "/journey.CMM") {}
  void run() override {
    answerFirstStart(false);
    answerFileDialog(cmd::SaveOnFile, file_, "Save on File: " + file_);
    startMeasuring();
    step("recording for 2 s", [&] {
      const int32_t first = onUi([this] { return app().context().tables.ring.count(); });
      hold(2s);
      expect(onUi([this] { return app().context().tables.ring.count(); }) > first + 4,
             "the samples stopped");
    });
    command(cmd::Stop, "Stop (it ends the recording)");
    step(
        "the recording made longer than a screen: its samples written again to 3000",
        [&] {
          QFile f(QString::fromStdString(file_));
          expect(f.open(QIODevice::ReadOnly), "the recording is missing");
          const QList<QByteArray> lines = f.readAll().split('\n');
          f.close();
          QList<QByteArray> samples;
          for (const QByteArray& l : lines) {
            if (l.startsWith("M ")) samples.push_back(l);
          }
          expect(!samples.isEmpty(), "the recording holds no sample");
          expect(f.open(QIODevice::Append), "the recording cannot be extended");
          for (qsizetype n = samples.size(); n < 3000; ++n)
            f.write(samples[n % samples.size()] + '\n');
        },
        false);
    answerFileDialog(cmd::ReadStart, file_, "Read Start: " + file_);
    step(
        "the recording's first screen",
        [&] { waitFor([this] { return app().context().playback.active(); }, 5s, "no playback"); },
        false);
    step(
        "Read next, Read before",
        [&] {
          onUi([this] {
            app().context().playback.readNext();
            return true;
          });
          onUi([this] {
            app().context().playback.readBefore();
            return true;
          });
        },
        false);
    step(
        "Start: the live samples",
        [&] {
          const int32_t started = static_cast<int32_t>(std::time(nullptr));
          expect(onUi([this] { return triggerMenuItem(cmd::Start); }), "Start is disabled");
          waitFor([this] { return measuring(); }, 5s,
                  "Start did not leave the recording's screens for the live samples");
          if (disabled("live samples after playback")) return;
          // The recording's samples are all older than the Start.
          waitFor(
              [this, started] {
                const SampleRing& ring = app().context().tables.ring;
                const int32_t drawn = frame().chartView()->chart().view().nextIndex();
                return chartFollows() && ring.slot(drawn).time.seconds >= started - 1;
              },
              3s, "the chart does not show the live samples");
        },
        false);  // the body checks the following itself
  }

 private:
  std::string file_;
};

class DisplayWindowsAndAWiderFrame : public Base {
 public:
  using Base::Base;
  void run() override {
    answerFirstStart(false);
    startMeasuring();
    const std::pair<int, const char*> windows[] = {{cmd::BigText, "big text"},
                                                   {cmd::BarGraph, "bar graph"},
                                                   {cmd::PointerMeter, "pointer meter"},
                                                   {cmd::XYDisplay, "X-Y"}};
    for (const auto& [id, window] : windows) {
      step(std::string("the ") + window + " window opened, wholly on the screen", [&] {
        const std::set<QWidget*> before = onUi([] { return visibleWindows(); });
        expect(onUi([this, id] { return triggerMenuItem(id); }), "it is disabled");
        waitFor([before] { return visibleWindows().size() > before.size(); }, 5s,
                "no window came up");
        // Where the window manager has put it: once its box stayed the same for 300 ms.
        auto boxes = [before] {
          std::vector<QRect> all;
          for (QWidget* w : visibleWindows()) {
            if (before.count(w) == 0) all.push_back(w->frameGeometry());
          }
          return all;
        };
        std::vector<QRect> box = onUi(boxes);
        for (int same = 0; same < 15;) {
          hold(20ms);
          const std::vector<QRect> now = onUi(boxes);
          same = now == box ? same + 1 : 0;
          box = now;
        }
        if (disabled("display windows on the screen")) return;
        const std::string off = onUi([before] {
          std::string report;
          const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
          for (QWidget* w : visibleWindows()) {
            if (before.count(w) || screen.contains(w->frameGeometry())) continue;
            const QRect r = w->frameGeometry();
            report += QStringLiteral("%1x%2%3%4%5%6 ")
                          .arg(r.width())
                          .arg(r.height())
                          .arg(r.x() < 0 ? "" : "+")
                          .arg(r.x())
                          .arg(r.y() < 0 ? "" : "+")
                          .arg(r.y())
                          .toStdString();
          }
          return report;
        });
        expect(off.empty(), "the window " + off + "is not wholly on the screen");
      });
    }
    step("the main window made 300 pixels wider: the chart takes the width", [&] {
      const int chartBefore = onUi([this] { return frame().chartView()->width(); });
      const int frameBefore = onUi([this] { return frame().width(); });
      onUi([this] {
        frame().resize(frame().width() + 300, frame().height());
        return true;
      });
      waitFor([this, frameBefore] { return frame().width() >= frameBefore + 300; }, 5s,
              "the window manager kept the frame's width");
      if (disabled("chart takes the width")) return;
      waitFor([this, chartBefore] { return frame().chartView()->width() >= chartBefore + 250; }, 5s,
              "the chart pane kept its width");
    });
  }
};

// One start of the program on a profile that the runner keeps: the first one answers the first
// start; each later one must show the main window at the client size of the first.
class Restart : public Base {
 public:
  Restart(Application& app, std::string name, std::string folder)
      : Base(app, std::move(name)), folder_(std::move(folder)) {}
  void run() override {
    waitFor(
        [this] {
          return modal() != nullptr ||
                 (app().mainFrame() != nullptr && app().mainFrame()->isVisible());
        },
        20s, "neither the first start's dialog nor the main window came up");
    if (onUi([] { return modal() != nullptr; })) answerFirstStart(false);
    step(
        "the main window shown",
        [&] {
          waitFor([this] { return app().mainFrame() != nullptr && app().mainFrame()->isVisible(); },
                  20s, "the main window did not appear");
          // The window manager's answer to the placement comes after the show: the size is
          // taken once it has stayed the same for 300 ms.
          QSize client = onUi([this] { return frame().size(); });
          for (int same = 0; same < 15;) {
            hold(20ms);
            const QSize now = onUi([this] { return frame().size(); });
            same = now == client ? same + 1 : 0;
            client = now;
          }
          const std::string size =
              std::to_string(client.width()) + "x" + std::to_string(client.height());
          std::printf("journey %s: client %s\n", name().c_str(), size.c_str());
          std::fflush(stdout);
          // The size of the first start, kept in the journey's folder for the next ones.
          QFile kept(QString::fromStdString(folder_ + "/client-size"));
          if (kept.open(QIODevice::ReadOnly)) {
            const std::string first = kept.readAll().toStdString();
            if (!disabled("client size kept"))
              expect(size == first, "the client size was " + first + " at the first start");
          } else {
            expect(kept.open(QIODevice::WriteOnly) && kept.write(size.c_str()) > 0,
                   "the size cannot be kept");
          }
        },
        false);
  }

 private:
  std::string folder_;
};

// For a look by hand (xdotool, a VNC viewer): the first start and Start as in the journeys, then
// the chart's state once a second until SIGTERM.
class Watch : public Base {
 public:
  using Base::Base;
  void run() override {
    answerFirstStart(false);
    startMeasuring();
    while (!onUi([this] { return app().endRequested(); })) {
      std::printf("journey %s: %s\n", name().c_str(),
                  onUi([this] { return chartState(); }).c_str());
      std::fflush(stdout);
      hold(1s);
    }
  }
};

}  // namespace

std::unique_ptr<Journey> makeJourney(const std::string& name, Application& app,
                                     const std::string& folder) {
  if (name == "zoom") return std::make_unique<Zoom>(app, name);
  if (name == "dialogs-de") return std::make_unique<DialogsGermanThenEnglish>(app, name);
  if (name == "dialogs-en") return std::make_unique<DialogsEnglish>(app, name);
  if (name == "playback") return std::make_unique<RecordPlayBackStart>(app, name, folder);
  if (name == "statistics") return std::make_unique<Statistics>(app, name, folder, false);
  if (name == "statistics-de") return std::make_unique<Statistics>(app, name, folder, true);
  if (name == "cursors") return std::make_unique<Cursors>(app, name, false);
  if (name == "cursors-de") return std::make_unique<Cursors>(app, name, true);
  if (name == "axes") return std::make_unique<Axes>(app, name, false);
  if (name == "axes-de") return std::make_unique<Axes>(app, name, true);
  if (name == "windows") return std::make_unique<DisplayWindowsAndAWiderFrame>(app, name);
  if (name == "watch") return std::make_unique<Watch>(app, name);
  if (name == "restart") return std::make_unique<Restart>(app, name, folder);
  if (name == "station" || name == "stations") return makeStationJourney(app, name, folder);
  return nullptr;
}

}  // namespace vq::journey
