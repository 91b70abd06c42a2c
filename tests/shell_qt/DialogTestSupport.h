#pragma once
// Helpers of the dialog and window tests: finding a control by its object name, clicking it as
// the user does, answering a modal dialog while exec() runs, and (with VQ_DIALOG_SHOTS set to a
// folder) a picture of a widget for looking at it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <functional>

#include "ShellQtSupport.h"
#include "acquisition/AcquisitionState.h"
#include "core/Playback.h"
#include "core/RecordingWriter.h"
#include "displays/ViewRouter.h"
#include "platform/MessageQueue.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryFileSystem.h"
#include "platform/testing/MemoryProfileStore.h"
#include "platform/testing/ScriptedUi.h"
#include "shell/AppContext.h"

namespace vq::testing {

template <class T = QWidget>
T* control(QWidget& parent, const QString& name) {
  T* w = parent.findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name.toStdString();
  return w;
}

inline bool checked(QWidget& parent, const QString& name) {
  QAbstractButton* b = control<QAbstractButton>(parent, name);
  return b != nullptr && b->isChecked();
}

inline void click(QWidget& parent, const QString& name) {
  if (QAbstractButton* b = control<QAbstractButton>(parent, name)) b->click();
}

// Types the text into the field as key presses, as the user does.
inline void type(QLineEdit* edit, const QString& text) {
  if (edit == nullptr) return;
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

// Runs `answer` on the next modal dialog that appears (polled from the event loop).
inline void onNextModal(std::function<void(QDialog&)> answer) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(*dialog);
    }
  });
  timer->start(5);
}

// An AppContext of its own for a window under test: headless backends, a real message queue
// (dispatched by the test), English texts.
struct TestContext {
  TestContext() { catalogue.applyLanguage(Language::English); }
  Tables tables;
  AppSettings settings;
  Catalogue catalogue;
  AcquisitionState state;
  platform::MessageQueue queue;
  ViewRouter views{queue};
  platform::testing::ScriptedUi ui;
  platform::testing::ManualClock clock;
  platform::testing::MemoryProfileStore profile;
  platform::MemoryFileSystem files;
  platform::PortPaths portPaths;
  TimeAxis timeAxis;
  bool chartHeld = false;
  GraphicsScreen graphicsScreen{};
  RecordingWriter recorder{tables, catalogue, clock, files, settings.updateRateMs};
  Playback playback{tables,
                    catalogue,
                    ui,
                    views,
                    clock,
                    files,
                    PlaybackLinks{state.graphicsMode, graphicsScreen, chartHeld, timeAxis}};
  AppContext app{tables,   settings, catalogue, state,     queue,
                 views,    ui,       clock,     profile,   portPaths,
                 recorder, playback, timeAxis,  chartHeld, graphicsScreen};
};

inline void saveShot(QWidget& widget, const QString& name) {
  const QString dir = qEnvironmentVariable("VQ_DIALOG_SHOTS");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  widget.grab().save(dir + '/' + name + ".png");
}

}  // namespace vq::testing
