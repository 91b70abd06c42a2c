#pragma once
// COrbanelView, the chart view in the left pane of the main frame: the chart's widget
// (displays/qt/ChartWidget, which draws, scrolls, prints and keeps `chartPaneWidth` and
// `plotHeight`) inside, the view's menu commands (Graph new / change / delete, Com - Meter,
// Options, Language, Print, Preview, About) here. It is the receiver of the view updates and
// msg::Autoscale on the bus and hands them to the chart; context-menu commands the chart does not
// take go to the frame.
//
// Ownership and lifetime: a child of the main frame's splitter; owns the chart widget. It is
// registered on the message bus as WindowId::ChartView from its construction to its
// destruction; its end (saving the settings and the thread shutdown) is run by the frame before
// it is destroyed. Threads: user-interface thread only.

#include <QWidget>
#include <functional>

#include "displays/qt/ChartWidget.h"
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
    // Context-menu commands the chart does not take (the frame's routing).
    std::function<void(int id)> routeCommand;
  };

  COrbanelView(Links links, QWidget* parent);
  ~COrbanelView() override;

  // The frame's creation suspends the size bookkeeping.
  void setCreating(bool creating) { chart_->view().setPanesBeingCreated(creating); }
  ChartWidget& chart() { return *chart_; }
  // A complete redraw.
  void redraw();
  // Options: the vertical scroll position back to 0.
  void scrollToTop();

  intptr_t handleMessage(const platform::Message& message) override;
  // The commands the chart view handles; false for any other id.
  bool onCommand(int id);
  static bool handles(int id);

  // Complete redraws asked and new samples handed to the chart so far.
  int redraws() const { return redraws_; }
  int samplesDrawn() const { return samplesDrawn_; }

 private:
  void languageCommand();

  Links links_;
  ChartWidget* chart_;
  int redraws_ = 0;
  int samplesDrawn_ = 0;
};

}  // namespace vq
