/*
 * Runs the modal dialogs as stack objects: each run method builds a dialog around the caller's
 * model, blocks in exec() and returns true when it was accepted. Options and printing reach the
 * chart through the hooks in chart_, and a hook that is not set is skipped.
 */
#include "shell/qt/DialogHost.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/SerialDevices.h"
#include "shell/CommandIds.h"
#include "shell/qt/AboutDialog.h"
#include "shell/qt/ComMeterDialog.h"
#include "shell/qt/GraphChooserDialog.h"
#include "shell/qt/GraphDialog.h"
#include "shell/qt/MeterTypeDialog.h"
#include "shell/qt/OptionsDialog.h"
#include "shell/qt/StartProblemDialog.h"

namespace vq {

DialogHost::DialogHost(AppContext& app, platform::MessageQueue& queue)
    : app_(app), windows_(app, queue) {}

DialogHost::DialogHost(AppContext& app)
    : DialogHost(app, dynamic_cast<platform::MessageQueue&>(app.bus)) {}

DialogHost::~DialogHost() = default;

// The chart pointer is a QPointer and reads null once the view is destroyed. With no active window
// and no chart, the dialog gets no parent.
QWidget* DialogHost::parent() const {
  if (QWidget* active = QApplication::activeWindow()) return active;
  return chart_.widget ? chart_.widget->window() : nullptr;
}

bool DialogHost::runStartProblem(StartProblemModel& model) {
  StartProblemDialog dialog(model, parent());
  return dialog.exec() == QDialog::Accepted;
}

bool DialogHost::runComMeter(ComMeterModel& model) {
  ComMeterDialog dialog(model, platform::listSerialDevices(), parent(),
                        [] { return platform::listSerialDevices(); });
  return dialog.exec() == QDialog::Accepted;
}

bool DialogHost::runGraphDialog(GraphDialogModel& model, int graphNumber) {
  GraphDialog dialog(model, graphNumber, app_.catalogue, app_.ui, parent());
  return dialog.exec() == QDialog::Accepted;
}

bool DialogHost::runGraphChooser(GraphChooserModel& model) {
  GraphChooserDialog dialog(model, app_.catalogue, parent());
  return dialog.exec() == QDialog::Accepted;
}

bool DialogHost::runMeterTypeDialog(MeterTypeDialogModel& model) {
  MeterTypeDialog dialog(model, app_.catalogue.language(), parent());
  return dialog.exec() == QDialog::Accepted;
}

void DialogHost::options() {
  const OptionsOutcome outcome =
      runOptions(parent(), app_.settings, app_.tables.ring, app_.bus, app_.catalogue);
  if (outcome.accepted && outcome.result == OptionsResult::RingFailed) {
    // Not even 2000 slots: nothing can be drawn or measured any more, and the threads still
    // running must not be unwound by static destructors.
    std::fprintf(stderr, "velquor: no memory for the sample ring\n");
    // _Exit() also passes over the handlers registered for exit().
    std::_Exit(1);
  }
  // Scrolling comes before the redraw, so the redraw already shows the new position. Both hooks
  // are tested because calling an empty std::function throws.
  if (outcome.accepted && chart_.scrollToTop) chart_.scrollToTop();
  if (chart_.redraw) chart_.redraw();
}

void DialogHost::about() {
  AboutDialog dialog(app_.catalogue, parent());
  dialog.exec();
}

void DialogHost::print() {
  // A command from the main frame, or with no active window, goes straight to the chart. From
  // another window it is offered to the X-Y display first; passCommand() returns false when that
  // is closed or declines, and the chart page is printed instead.
  QWidget* active = QApplication::activeWindow();
  QWidget* mainWindow = chart_.widget ? chart_.widget->window() : nullptr;
  // From another top-level window the X-Y display prints itself, when it exists.
  if (active != nullptr && active != mainWindow &&
      windows_.passCommand(DisplayWindow::XY, cmd::Print))
    return;
  if (chart_.printPage) printing_.print(parent(), QStringLiteral("Velquor"), chart_.printPage);
}

void DialogHost::preview() {
  if (chart_.printPage) printing_.preview(parent(), QStringLiteral("Velquor"), chart_.printPage);
}

void DialogHost::printerSetup() { printing_.setup(parent()); }

void DialogHost::showHelp(const QString& anchor) {
  // Made on first use and kept, so later topics appear in the same window.
  if (!help_) help_ = std::make_unique<HelpWindow>();
  help_->showTopic(app_.catalogue.helpFileName(), anchor);
}

void DialogHost::helpTopics() { showHelp(QString()); }

void DialogHost::contextHelp() {
  QWidget* focus = QApplication::focusWidget();
  showHelp(helpAnchorFor(focus != nullptr ? focus : QApplication::activeWindow()));
}

}  // namespace vq
