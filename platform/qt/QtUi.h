#pragma once
// Ui on Qt widgets: message boxes with the buttons asked, the four status panes of the main frame
// and the recording file dialogs. A worker thread that asks is handed over to the user-interface
// thread (QtUiThread) and waits there for the answer; once the hand-over is shut down at program
// end it gets Cancel (a file dialog: nothing chosen) without a dialog being shown.
//
// Status panes are shown by whatever the main frame registers as StatusPanes; without one (before
// the frame exists and after it is gone) status texts are ignored, as SetStatusText does.
//
// Ownership and threads: owned by the application, constructed on the user-interface thread after
// the QApplication; the QtUiThread must outlive it. Every Ui function may be called from any
// thread; setStatusPanes and setDialogParent on the user-interface thread.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/Ui.h"
#include "platform/qt/QtUiThread.h"

class QObject;

namespace vq::platform {

// The main frame's status bar.
class StatusPanes {
 public:
  virtual ~StatusPanes() = default;
  // UI thread; pane 0..3.
  virtual void showStatusText(int pane, const QString& text) = 0;
};

class QtUi : public Ui {
 public:
  explicit QtUi(QtUiThread& uiThread);
  ~QtUi() override;

  void setStatusPanes(StatusPanes* panes);
  void setDialogParent(QWidget* parent) { parent_ = parent; }
  QWidget* dialogParent() const { return parent_.data(); }

  Answer messageBox(const std::string& text, const std::string& caption, Buttons buttons) override;
  void setStatusText(int pane, const std::string& text) override;
  std::string statusText(int pane) const override;
  std::optional<std::string> fileDialog(const FileDialogRequest& request) override;

 protected:
  // The dialogs themselves, always on the user-interface thread. Tests answer them from a script.
  virtual Answer showMessageBox(const QString& text, const QString& caption, Buttons buttons);
  virtual std::optional<std::string> showFileDialog(const FileDialogRequest& request);

 private:
  QtUiThread& uiThread_;
  QPointer<QWidget> parent_;
  void showPane(int pane);

  // Bumped after a worker made its pane event (see QtUi.cpp).
  std::atomic<unsigned> made_{0};
  std::unique_ptr<QObject> context_;  // queued status updates from workers run in its thread
  mutable std::mutex mutex_;
  StatusPanes* panes_ = nullptr;
  std::array<std::string, 4> texts_;
};

}  // namespace vq::platform
