/*
 * Shows the model's question and lets the user pick one of its answers. A click goes to the model,
 * and refresh() then sets all buttons from it, so the answer is read from the model after the
 * dialog ends.
 */
#include "shell/qt/StartProblemDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/qt/DialogSupport.h"

namespace vq {

StartProblemDialog::StartProblemDialog(StartProblemModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("startProblemDialog"));
  setWindowTitle(QStringLiteral("Velquor"));
  auto* layout = new QVBoxLayout(this);
  auto* question = new QLabel(dialogs::uiText(model.question()), this);
  question->setObjectName(dialogs::controlName(startdlg::Question));
  question->setWordWrap(true);
  question->setMinimumWidth(320);
  layout->addWidget(question);
  for (std::size_t i = 0; i < startdlg::kRadios.size(); ++i) {
    const int id = startdlg::kRadios[i];
    QRadioButton* radio = dialogs::makeRadio(dialogs::uiText(model.caption(id)), this, id);
    // The id is captured by value because the handler runs long after the loop. Setting buttons in
    // refresh() does not emit clicked, so the model is not called again.
    connect(radio, &QRadioButton::clicked, this, [this, id] {
      model_.click(id);
      refresh();
    });
    radios_[i] = radio;
    layout->addWidget(radio);
  }
  const QString cancel = dialogs::uiText(model.cancelCaption());
  layout->addWidget(dialogs::makeButtons(this, &cancel, [this] { accept(); }));
  refresh();
}

void StartProblemDialog::refresh() {
  // A member value of 0 marks the chosen button; any other value leaves it unchecked.
  for (std::size_t i = 0; i < startdlg::kRadios.size(); ++i)
    radios_[i]->setChecked(model_.member(startdlg::kRadios[i]) == 0);
}

}  // namespace vq
