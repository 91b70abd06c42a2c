/*
 * Asks for German or English in a small modal dialog built anew for each run. The radio buttons
 * hold the choice until the dialog closes, and run() then turns it into a Language, or into no
 * value.
 */
#include "shell/qt/SimpleLanguageChoice.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vq {

std::optional<Language> SimpleLanguageChoice::run(Language preselected,
                                                  const Catalogue& catalogue) {
  // The guarded pointer turns null when the parent widget is destroyed; the dialog then simply
  // opens without a parent.
  QDialog dialog(parent_.data());
  dialog.setWindowTitle(QStringLiteral("Velquor"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("Language Choice Sprachenauswahl"), &dialog));
  auto* german = new QRadioButton(QStringLiteral("Deutsch"), &dialog);
  auto* english = new QRadioButton(QStringLiteral("English"), &dialog);
  german->setObjectName(QStringLiteral("Deutsch"));
  english->setObjectName(QStringLiteral("English"));
  layout->addWidget(german);
  layout->addWidget(english);
  (preselected == Language::German ? german : english)->setChecked(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8(catalogue.text(19)));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Closing the window counts as Cancel.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Radio buttons with the same parent exclude each other, so asking one of them is enough.
  return german->isChecked() ? Language::German : Language::English;
}

}  // namespace vq
