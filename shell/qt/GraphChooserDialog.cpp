/*
 * Shows one radio per graph slot and keeps the choice in the model. Each click goes to the model
 * first, then refresh() sets every radio from it, so the model's rules override what Qt did to the
 * clicked button.
 */
#include "shell/qt/GraphChooserDialog.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "shell/qt/DialogSupport.h"

namespace vq {

GraphChooserDialog::GraphChooserDialog(GraphChooserModel& model, const Catalogue& catalogue,
                                       QWidget* parent)
    : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("graphChooserDialog"));
  setWindowTitle(QStringLiteral("Velquor"));
  auto* layout = new QVBoxLayout(this);
  for (int slot = 0; slot < kGraphCount; ++slot) {
    QRadioButton* radio = dialogs::makeRadio(dialogs::uiText(model.label(catalogue, slot)), this);
    radio->setObjectName(QStringLiteral("graph%1").arg(slot));
    connect(radio, &QRadioButton::clicked, this, [this, slot] {
      model_.click(slot);
      refresh();
    });
    radios_[slot] = radio;
    layout->addWidget(radio);
  }
  const QString cancel = dialogs::uiText(GraphChooserModel::cancelCaption(catalogue));
  // OK accepts without a check; the caller reads the selection from the model.
  layout->addWidget(dialogs::makeButtons(this, &cancel, [this] { accept(); }));
  refresh();
}

void GraphChooserDialog::refresh() {
  // setChecked() does not emit clicked, so this cannot call back into the model.
  for (int slot = 0; slot < kGraphCount; ++slot) radios_[slot]->setChecked(model_.selected(slot));
}

}  // namespace vq
