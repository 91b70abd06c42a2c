#pragma once
// COrbanelView, the chart view in the left pane of the main frame. Until the chart's drawing
// (displays/Chart*) is hosted here it paints white, but it is the chart view in every other
// respect: it receives UM_VIEW_UPDATE (status panes, message boxes), keeps `chartPaneWidth` and
// `plotHeight` up to date, and runs its commands (Graph new / change / delete, Com - Meter,
// Options, Language, Print, Preview, About).
//
// Ownership and lifetime: a child of the main frame's splitter. It is registered on the message
// bus as WindowId::ChartView from its construction to its destruction; its end (saving the
// settings and the thread shutdown) is run by the frame before it is destroyed.
// Threads: user-interface thread only.

#include <QWidget>
#include <functional>

#include "platform/MessageBus.h"
#include "platform/MessageQueue.h"
#include "shell/AppContext.h"
#include "shell/Dialogs.h"

namespace vq {

class COrbanelView : public QWidget, public platform::MessageHandler {
 public:
  struct Links {
    AppContext& app;
    Dialogs& dialogs;
    platform::MessageQueue& queue;
    LanguageDialog& languageDialog;
    // The Language command's change of the main window's menu.
    std::function<void(Language)> setMenuLanguage;
  };

  COrbanelView(Links links, QWidget* parent);
  ~COrbanelView() override;

  // The frame's creation suspends the size bookkeeping.
  void setCreating(bool creating) { creating_ = creating; }

  intptr_t handleMessage(const platform::Message& message) override;
  // The commands the chart view handles; false for any other id.
  bool onCommand(int id);
  static bool handles(int id);

  // Full redraws and drawn samples so far (tests and the status of the demo).
  int redraws() const { return redraws_; }
  int samplesDrawn() const { return samplesDrawn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void onViewUpdate(const platform::Message& message);
  void report(int row);
  void showDateTime();
  void redraw();
  void languageCommand();

  Links links_;
  bool creating_ = false;
  int redraws_ = 0;
  int samplesDrawn_ = 0;
};

}  // namespace vq
