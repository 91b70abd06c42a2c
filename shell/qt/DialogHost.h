#pragma once
// The program's Dialogs: every modal dialog bound to its model, the Options, About and Language
// dialogs, printing, the help window and the display windows. The frame and the chart view call
// it through the Dialogs interface; the chart view hands in what only it can do (ChartViewHooks)
// and the displays' widgets their window clients (displayWindows().setContentFactory).
//
// Dialogs are shown over the active window, so they stay in front of whichever window issued the
// command.
//
// Ownership and threads: the application makes one for the whole run (Application::Options::
// makeDialogs) and destroys it after the frame; the application's objects and the queue outlive
// it. User-interface thread only.

#include <QPointer>
#include <functional>
#include <memory>

#include "platform/MessageQueue.h"
#include "shell/AppContext.h"
#include "shell/Dialogs.h"
#include "shell/qt/DisplayWindows.h"
#include "shell/qt/HelpWindow.h"
#include "shell/qt/LanguageChoiceDialog.h"
#include "shell/qt/Printing.h"

namespace vq {

// What the Options and print commands need from the chart view.
struct ChartViewHooks {
  QPointer<QWidget> widget;           // the chart view; its window is the main frame
  std::function<void()> scrollToTop;  // Options OK: vertical scroll position 0
  std::function<void()> redraw;       // Options OK and Cancel: a complete redraw
  PagePainter printPage;              // the one printed page of the chart
};

class DialogHost : public Dialogs {
 public:
  DialogHost(AppContext& app, platform::MessageQueue& queue);
  // The program's case: the context's bus is the application's message queue (std::bad_cast
  // otherwise).
  explicit DialogHost(AppContext& app);
  ~DialogHost() override;

  void setChartView(ChartViewHooks hooks) { chart_ = std::move(hooks); }
  DisplayWindows& displayWindows() { return windows_; }
  Printing& printing() { return printing_; }
  HelpWindow* helpWindow() const { return help_.get(); }

  bool runStartProblem(StartProblemModel& model) override;
  bool runComMeter(ComMeterModel& model) override;
  bool runGraphDialog(GraphDialogModel& model, int graphNumber) override;
  bool runGraphChooser(GraphChooserModel& model) override;
  bool runMeterTypeDialog(MeterTypeDialogModel& model) override;
  LanguageDialog* languageDialog() override { return &language_; }

  void options() override;
  void about() override;
  void print() override;
  void preview() override;
  void printerSetup() override;
  void helpTopics() override;
  void contextHelp() override;

  bool displayWindowOpen(DisplayWindow window) const override { return windows_.isOpen(window); }
  void openDisplayWindow(DisplayWindow window) override { windows_.open(window); }
  std::optional<WindowBox> displayWindowBox(DisplayWindow window) const override {
    return windows_.currentBox(window);
  }
  void closeDisplayWindows() override { windows_.closeAll(); }

 private:
  QWidget* parent() const;
  void showHelp(const QString& anchor);

  AppContext& app_;
  DisplayWindows windows_;
  Printing printing_;
  QtLanguageDialog language_;
  ChartViewHooks chart_;
  std::unique_ptr<HelpWindow> help_;
};

}  // namespace vq
