/*
 * Each click goes to the model first and the radio buttons are then set again from the model, so
 * the model alone decides which one is marked.
 */
#include "shell/qt/MeterTypeDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/qt/DialogSupport.h"

namespace vq {

MeterTypeDialog::MeterTypeDialog(MeterTypeDialogModel& model, Language language, QWidget* parent)
    : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("meterTypeDialog"));
  setWindowTitle(QStringLiteral("Velquor"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(dialogs::uiText(model.text(language)), this);
  text->setObjectName(dialogs::controlName(1098));
  layout->addWidget(text);
  for (int i = 0; i < kMeterTypeRadioCount; ++i) {
    const int id = MeterTypeDialogModel::radioControlId(i);
    QRadioButton* radio =
        dialogs::makeRadio(dialogs::uiText(MeterTypeDialogModel::radioText(i, language)), this, id);
    // Bound to clicked, which setChecked() does not emit, so refresh() can set the buttons without
    // calling back into the model.
    connect(radio, &QRadioButton::clicked, this, [this, i] {
      model_.click(i);
      refresh();
    });
    radios_[i] = radio;
    layout->addWidget(radio);
  }
  layout->addWidget(dialogs::makeButtons(this, nullptr, [this] { accept(); }));
  refresh();
}

// Needs radios_ filled completely, hence the call after the constructor's loop; a member value of
// 0 marks the chosen button.
void MeterTypeDialog::refresh() {
  for (int i = 0; i < kMeterTypeRadioCount; ++i) radios_[i]->setChecked(model_.member(i) == 0);
}

}  // namespace vq
