#pragma once
// Support for the display widgets' tests: one QApplication for the program (offscreen unless the
// environment names another platform), pixels of an image, the real fonts' metric for the
// recording canvas, a menu choice made in the real popup menu, page counts of PDF files, and the
// Qt warnings given while a test runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "displays/qt/MenuData.h"
#include "platform/Canvas.h"
#include "platform/Language.h"
#include "platform/qt/QtCanvas.h"
#include "tests/displays_qt/TextInk.h"

namespace vq::widget_test {

inline void ensureQtApp() {
  static int argc = 1;
  static char name[] = "displays_qt_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);
}

// A fixture base: the application exists before the fixture's widgets are made.
struct QtAppTest : ::testing::Test {
  QtAppTest() { ensureQtApp(); }
};

inline platform::Rgb pixelAt(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))};
}

// Pixels of a colour inside an area of the image.
inline int countColour(const QImage& image, const QRect& area, platform::Rgb colour) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += pixelAt(image, x, y) == colour;
  return n;
}

// The bounding box of the pixels in which two images of one size differ (empty when none do).
inline QRect changedArea(const QImage& before, const QImage& after) {
  QRect box;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) box = box.united(QRect(x, y, 1, 1));
  return box;
}

// What QtCanvas measures, for a recording canvas that is to lay out as the widget does.
using text_ink::realMetric;

// A window of the scale-label checks: the counts, the language and the size.
struct LabelCase {
  const char* name;
  bool uses4000;
  Language language;
  int width, height;
};
inline void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }
inline std::string labelCaseName(const ::testing::TestParamInfo<LabelCase>& info) {
  return info.param.name;
}

// Every text the widget's view draws in `labelColour` (its scale's labels) is wholly in the
// widget's picture after a full redraw.
template <class Widget, class Colour>
void expectScaleLabelsWhole(Widget& widget, Colour labelColour) {
  widget.invalidate();
  const QImage shown = widget.image().copy();
  platform::testing::RecordingCanvas recorded;
  recorded.setMetric(realMetric);
  widget.view().draw(recorded, widget.clientRect());
  text_ink::expectAllTextsWhole(shown, recorded, [&](const platform::testing::CanvasCall& call) {
    return call.state.textColour == labelColour;
  });
}

// The action of a command identifier anywhere in a menu and its sub-menus.
inline QAction* findCommand(QMenu& menu, int id) {
  for (QAction* action : menu.actions()) {
    if (commandOf(action) == id) return action;
    if (QMenu* sub = action->menu())
      if (QAction* found = findCommand(*sub, id)) return found;
  }
  return nullptr;
}

// Once the next popup menu is open: `inspect` sees it, then the command `id` is chosen in it (or
// the menu is dismissed when there is no such command, or id is 0).
inline void chooseInNextMenu(int id, std::function<void(QMenu&)> inspect = {}) {
  QTimer::singleShot(0, [id, inspect] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    if (inspect) inspect(*menu);
    QAction* action = id != 0 ? findCommand(*menu, id) : nullptr;
    if (action != nullptr) {
      action->trigger();
    } else {
      menu->close();
    }
  });
}

// Qt's warnings while a test runs (a second painter on the backing image is one), but for the
// offscreen platform's note that it keeps no size hints.
struct QtWarnings {
  QtWarnings() {
    seen().clear();
    previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
          if (type != QtDebugMsg && type != QtInfoMsg &&
              !m.contains(QLatin1String("propagateSizeHints")))
            seen() << m;
        });
  }
  ~QtWarnings() { qInstallMessageHandler(previous); }
  static QStringList& seen() {
    static QStringList list;
    return list;
  }
  static std::string text() { return seen().join(QLatin1Char('\n')).toStdString(); }
  QtMessageHandler previous;
};

// "/Type /Page" objects of a PDF, not counting the page tree ("/Type /Pages").
inline int pdfPageCount(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray data = file.readAll();
  int pages = 0;
  const QByteArray key("/Type /Page");
  for (qsizetype at = data.indexOf(key); at >= 0; at = data.indexOf(key, at + 1)) {
    const qsizetype next = at + key.size();
    if (next >= data.size() || data[next] != 's') ++pages;
  }
  return pages;
}

}  // namespace vq::widget_test
