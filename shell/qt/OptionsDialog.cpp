/*
 * Builds the options window and runs it as a modal command. A click on the check box or an arrow
 * changes the model first, and refresh() then copies the model's state back into the controls, so
 * the widgets hold no choice of their own. runOptions() makes a model and a dialog for one run and
 * calls applyOptions() only after OK.
 */
#include "shell/qt/OptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/qt/DialogSupport.h"

namespace vq {

namespace {

// Auto-repeat makes a held arrow emit clicked again and again, so one long press walks through
// several positions.
QToolButton* arrow(Qt::ArrowType type, const QString& name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setArrowType(type);
  button->setObjectName(name);
  button->setAutoRepeat(true);
  button->setFixedSize(18, 12);
  return button;
}

}  // namespace

OptionsDialog::OptionsDialog(OptionsModel& model, const Catalogue& catalogue, QWidget* parent)
    : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("optionsDialog"));
  setWindowTitle(QStringLiteral("Velquor"));
  const OptionsTexts texts = OptionsModel::texts(catalogue);
  auto* layout = new QVBoxLayout(this);
  time_ = new QCheckBox(dialogs::uiText(texts.timeDisplay), this);
  time_->setObjectName(dialogs::controlName(1000));
  connect(time_, &QCheckBox::clicked, this, [this] {
    model_.toggleTime();
    // The click has already flipped the box; this sets it to what the model holds. setChecked()
    // does not emit clicked, so no second toggle follows.
    refresh();
  });
  layout->addWidget(time_);

  auto* grid = new QGridLayout;
  addChoice(grid, 0, OptionsChoice::Zoom, dialogs::uiText(texts.zoomLabel), 1092, 1078, 1076);
  addChoice(grid, 1, OptionsChoice::Capacity, dialogs::uiText(texts.capacityLabel), 1081, 1082,
            1080);
  addChoice(grid, 2, OptionsChoice::TraceBack, dialogs::uiText(texts.traceBackLabel), 1083, 1084,
            1085);
  layout->addLayout(grid);

  const QString cancel = dialogs::uiText(texts.cancel);
  layout->addWidget(dialogs::makeButtons(this, &cancel, [this] { accept(); }));
  // Has to follow the three addChoice() calls: refresh() uses every entry of fields_, and these
  // are null until then.
  refresh();
  dialogs::centre(this);
}

void OptionsDialog::addChoice(QGridLayout* grid, int row, OptionsChoice choice,
                              const QString& label, int labelId, int fieldId, int upDownId) {
  auto* caption = new QLabel(label, this);
  caption->setObjectName(dialogs::controlName(labelId));
  auto* field = new QLineEdit(this);
  field->setObjectName(dialogs::controlName(fieldId));
  field->setReadOnly(true);
  field->setAlignment(Qt::AlignRight);
  field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
  // The enumerator's value is the array index, so the three choices must keep values from 0 to 2.
  fields_[static_cast<int>(choice)] = field;

  auto* upDown = new QWidget(this);
  upDown->setObjectName(dialogs::controlName(upDownId));
  auto* arrows = new QVBoxLayout(upDown);
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  QToolButton* up = arrow(Qt::UpArrow, dialogs::controlName(upDownId) + "Up", upDown);
  QToolButton* down = arrow(Qt::DownArrow, dialogs::controlName(upDownId) + "Down", upDown);
  arrows->addWidget(up);
  arrows->addWidget(down);
  connect(up, &QToolButton::clicked, this, [this, choice] { step(choice, +1); });
  connect(down, &QToolButton::clicked, this, [this, choice] { step(choice, -1); });

  grid->addWidget(caption, row, 0);
  grid->addWidget(field, row, 1);
  grid->addWidget(upDown, row, 2);
}

void OptionsDialog::step(OptionsChoice choice, int delta) {
  // Positions are not limited here: at position 0 the down arrow asks the model for -1. The
  // refresh then shows the position the model really holds.
  model_.setPosition(choice, model_.position(choice) + delta);
  refresh();
}

void OptionsDialog::refresh() {
  time_->setChecked(model_.showTime());
  for (OptionsChoice c : {OptionsChoice::Zoom, OptionsChoice::Capacity, OptionsChoice::TraceBack})
    fields_[static_cast<int>(c)]->setText(QString::fromStdString(model_.fieldText(c)));
}

OptionsOutcome runOptions(QWidget* parent, AppSettings& settings, SampleRing& ring,
                          platform::MessageBus& bus, const Catalogue& catalogue) {
  // The dialog keeps a reference to the model, so the model is declared first and destroyed last.
  OptionsModel model(settings, ring.capacity(), catalogue.language());
  OptionsDialog dialog(model, catalogue, parent);
  OptionsOutcome outcome;
  // Cancel leaves before applyOptions(); the outcome then has accepted false and its result
  // carries no meaning.
  if (dialog.exec() != QDialog::Accepted) return outcome;
  outcome.accepted = true;
  outcome.result = applyOptions(model, settings, ring, bus);
  return outcome;
}

}  // namespace vq
