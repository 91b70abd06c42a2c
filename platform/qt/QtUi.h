#pragma once
// Ui on Qt widgets: message boxes with the buttons asked, the four status panes of the main frame
// and the recording file dialogs. A worker thread that asks is handed over to the user-interface
// thread (QtUiThread) and waits there for the answer; once the hand-over is shut down at program
// end it gets Cancel (a file dialog: nothing chosen) without a dialog being shown.
//
// A report (a box with OK alone) is shown once per text at a time: while it is open, the same
// report again is counted in it and answered OK at once, so a fault repeating at every poll
// cycle does not pile up boxes. Outside a modal dialog a report does not block: the windows
// stay usable (Stop can be reached) while it is open. Boxes that ask something are modal.
//
// Status panes are shown by whatever the main frame registers as StatusPanes; without one (before
// the frame exists and after it is gone) status texts are ignored.
//
// Ownership and threads: owned by the application, constructed on the user-interface thread after
// the QApplication; the QtUiThread must outlive it. Every Ui function may be called from any
// thread; setStatusPanes and setDialogParent on the user-interface thread.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Ui.h"
#include "platform/qt/QtUiThread.h"
#include "platform/qt/StatusPanes.h"

class QObject;
class QMessageBox;

namespace vq::platform {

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
  // A report may stay open after the call returns (see openReport).
  virtual Answer showMessageBox(const QString& text, const QString& caption, Buttons buttons);
  virtual std::optional<std::string> showFileDialog(const FileDialogRequest& request);
  // The box shown for a report; its text shows how often the report came while it was open.
  void openReport(QMessageBox& box, const QString& text, const QString& caption);

 private:
  struct OpenReport {
    QPointer<QMessageBox> box;
    QString text;
    int count = 1;
  };
  Answer present(const QString& text, const QString& caption, Buttons buttons);
  static QString reportKey(const QString& text, const QString& caption);
  static QString countedText(const OpenReport& report);

  QtUiThread& uiThread_;
  QPointer<QWidget> parent_;
  void showPane(int pane);

  // Bumped after a worker made its pane event (see QtUi.cpp).
  std::atomic<unsigned> made_{0};
  std::unique_ptr<QObject> context_;  // queued status updates from workers run in its thread
  mutable std::mutex mutex_;
  StatusPanes* panes_ = nullptr;
  std::array<std::string, 4> texts_;
  std::map<QString, OpenReport> reports_;  // user-interface thread only
};

// The file dialog's name filter for a wildcard initial name: "*.CMM" also lists "*.cmm".
QString fileDialogFilter(const QString& wildcard);

}  // namespace vq::platform
