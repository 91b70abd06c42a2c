#include "platform/qt/QtUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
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

QtUi::~QtUi() {
  // A report still open goes with the backend; its closing must not reach the map any more.
  const std::map<QString, OpenReport> open = std::move(reports_);
  reports_.clear();
  for (const auto& [key, report] : open) delete report.box.data();
}

void QtUi::setStatusPanes(StatusPanes* panes) {
  std::lock_guard lock(mutex_);
  panes_ = panes;
  if (!panes_) texts_ = {};
}

Answer QtUi::messageBox(const std::string& text, const std::string& caption, Buttons buttons) {
  Answer answer = escapeAnswer(buttons);
  if (!uiThread_.run([&] { answer = present(fromUiText(text), fromUiText(caption), buttons); }))
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
  return answer;
}

QString QtUi::reportKey(const QString& text, const QString& caption) {
  return caption + QChar(0x1F) + text;
}

QString QtUi::countedText(const OpenReport& report) {
  if (report.count < 2) return report.text;
  return report.text + QStringLiteral("\n\n(%1\u00D7)").arg(report.count);
}

Answer QtUi::present(const QString& text, const QString& caption, Buttons buttons) {
  if (buttons != Buttons::Ok) return showMessageBox(text, caption, buttons);
  const QString key = reportKey(text, caption);
  if (const auto it = reports_.find(key); it != reports_.end()) {
    OpenReport& report = it->second;
    ++report.count;
    if (report.box) report.box->setText(countedText(report));
    return Answer::Ok;
  }
  reports_[key].text = text;
  const Answer answer = showMessageBox(text, caption, buttons);
  // A box that was closed before the call returned (a modal one) is no longer open; one that
  // stays open leaves when it is closed.
  if (const auto it = reports_.find(key); it != reports_.end() && !it->second.box)
    reports_.erase(it);
  return answer;
}

void QtUi::openReport(QMessageBox& box, const QString& text, const QString& caption) {
  const QString key = reportKey(text, caption);
  const auto it = reports_.find(key);
  if (it == reports_.end()) return;
  it->second.box = &box;
  box.setText(countedText(it->second));
  // Closed (answered, escaped or closed by its window's button): a later report is a new one,
  // even before the box is deleted.
  QMessageBox* const shown = &box;
  QObject::connect(&box, &QDialog::finished, context_.get(), [this, key, shown] {
    if (const auto found = reports_.find(key);
        found != reports_.end() && (!found->second.box || found->second.box == shown))
      reports_.erase(found);
  });
}

Answer QtUi::showMessageBox(const QString& text, const QString& caption, Buttons buttons) {
  if (buttons == Buttons::Ok && QApplication::activeModalWidget() == nullptr) {
    // A report outside any modal dialog: shown without holding anything up, gone when closed.
    auto* box =
        new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent_.data());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setEscapeButton(QMessageBox::Ok);
    openReport(*box, text, caption);
    box->show();
    return Answer::Ok;
  }
  // Over a modal dialog a report is modal too, or the dialog would hold it behind itself.
  QWidget* parent =
      QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent_.data();
  QMessageBox box(QMessageBox::Warning, caption, text, standardButtons(buttons), parent);
  box.setEscapeButton(buttons == Buttons::Ok      ? QMessageBox::Ok
                      : buttons == Buttons::YesNo ? QMessageBox::No
                                                  : QMessageBox::Cancel);
  if (buttons == Buttons::Ok) openReport(box, text, caption);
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

QString fileDialogFilter(const QString& wildcard) {
  // A copy from another system may be "x.cmm": both letter cases are listed.
  const QString lower = wildcard.toLower();
  const QString upper = wildcard.toUpper();
  QString filter = wildcard;
  for (const QString& other : {upper, lower})
    if (!filter.split(QLatin1Char(' ')).contains(other)) filter += QLatin1Char(' ') + other;
  return filter;
}

std::optional<std::string> QtUi::showFileDialog(const FileDialogRequest& request) {
  QFileDialog dialog(parent_.data());
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(fromUiText(request.defaultExtension));
  const QString initial = fromUiText(request.initialName);
  if (initial.contains(QLatin1Char('*')) || initial.contains(QLatin1Char('?'))) {
    // A wildcard as the initial name ("*.CMM") lists the matching files; there is no filter
    // list besides it.
    dialog.setNameFilter(fileDialogFilter(initial));
  } else if (!initial.isEmpty()) {
    dialog.selectFile(initial);
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return QFile::encodeName(files.front()).toStdString();
}

}  // namespace vq::platform
