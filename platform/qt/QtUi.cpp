#include "platform/qt/QtUi.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <functional>

#include "platform/qt/QtUiText.h"

namespace vq::platform {

namespace {

QMessageBox::StandardButtons standardButtons(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
      return QMessageBox::Ok;
    case Buttons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::RetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
    case Buttons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
  }
  return QMessageBox::Ok;
}

// What closing the box without a button means.
Answer escapeAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
      return Answer::Ok;
    case Buttons::YesNo:
      return Answer::No;
    default:
      return Answer::Cancel;
  }
}

Answer answerOf(int button, Buttons buttons) {
  switch (button) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Cancel:
      return Answer::Cancel;
    case QMessageBox::Retry:
      return Answer::Retry;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return escapeAnswer(buttons);
  }
}

const QEvent::Type kPaneEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class PaneEvent : public QEvent {
 public:
  explicit PaneEvent(int pane) : QEvent(kPaneEvent), pane(pane) {}
  const int pane;
};

// Shows a pane's newest text for a worker. The event is made on the worker and read here through
// Qt's queue, whose locks a thread checker does not see: the worker releases `made` after making
// it and this acquires it before looking at any event.
class PaneReceiver : public QObject {
 public:
  PaneReceiver(std::atomic<unsigned>& made, std::function<void(int)> show)
      : made_(made), show_(std::move(show)) {}
  bool event(QEvent* e) override {
    (void)made_.load(std::memory_order_acquire);
    if (e->type() != kPaneEvent) return QObject::event(e);
    show_(static_cast<PaneEvent*>(e)->pane);
    return true;
  }

 private:
  std::atomic<unsigned>& made_;
  std::function<void(int)> show_;
};

}  // namespace

QtUi::QtUi(QtUiThread& uiThread)
    : uiThread_(uiThread),
      context_(std::make_unique<PaneReceiver>(made_, [this](int pane) { showPane(pane); })) {}

QtUi::~QtUi() = default;

void QtUi::setStatusPanes(StatusPanes* panes) {
  std::lock_guard lock(mutex_);
  panes_ = panes;
  if (!panes_) texts_ = {};
}

Answer QtUi::messageBox(const std::string& text, const std::string& caption, Buttons buttons) {
  Answer answer = escapeAnswer(buttons);
  if (!uiThread_.run(
          [&] { answer = showMessageBox(fromUiText(text), fromUiText(caption), buttons); }))
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
  return answer;
}

Answer QtUi::showMessageBox(const QString& text, const QString& caption, Buttons buttons) {
  QMessageBox box(QMessageBox::Warning, caption, text, standardButtons(buttons), parent_.data());
  box.setEscapeButton(buttons == Buttons::Ok      ? QMessageBox::Ok
                      : buttons == Buttons::YesNo ? QMessageBox::No
                                                  : QMessageBox::Cancel);
  return answerOf(box.exec(), buttons);
}

void QtUi::setStatusText(int pane, const std::string& text) {
  if (pane < 0 || pane >= static_cast<int>(texts_.size())) return;
  {
    std::lock_guard lock(mutex_);
    if (!panes_) return;
    texts_[pane] = text;
  }
  if (QtUiThread::onUiThread()) {
    showPane(pane);
  } else {
    // A worker does not wait for the pane; the newest text is shown when the update runs.
    auto* event = new PaneEvent(pane);
    made_.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(context_.get(), event);
  }
}

void QtUi::showPane(int pane) {
  std::string current;
  StatusPanes* panes;
  {
    std::lock_guard lock(mutex_);
    panes = panes_;
    current = texts_[pane];
  }
  if (panes) panes->showStatusText(pane, fromUiText(current));
}

std::string QtUi::statusText(int pane) const {
  std::lock_guard lock(mutex_);
  if (pane < 0 || pane >= static_cast<int>(texts_.size())) return {};
  return texts_[pane];
}

std::optional<std::string> QtUi::fileDialog(const FileDialogRequest& request) {
  std::optional<std::string> result;
  if (!uiThread_.run([&] { result = showFileDialog(request); })) return std::nullopt;
  return result;
}

std::optional<std::string> QtUi::showFileDialog(const FileDialogRequest& request) {
  QFileDialog dialog(parent_.data());
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(fromUiText(request.defaultExtension));
  const QString initial = fromUiText(request.initialName);
  if (initial.contains(QLatin1Char('*')) || initial.contains(QLatin1Char('?'))) {
    // A wildcard as the initial name lists the matching files, as it does on the original
    // platform; there is no filter list besides it.
    dialog.setNameFilter(initial);
  } else if (!initial.isEmpty()) {
    dialog.selectFile(initial);
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QFile::encodeName(files.front()).toStdString();
}

}  // namespace vq::platform
