/*
 * Asks for German or English and returns the choice, or nothing when the dialog is not accepted.
 * One flag, german_, holds the state: the constructor and both buttons set it through choose(),
 * which also updates the buttons, and run() reads it after exec().
 */
#include "shell/qt/LanguageChoiceDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "shell/qt/DialogSupport.h"

namespace vq {

LanguageChoiceDialog::LanguageChoiceDialog(Language preselected, const Catalogue& catalogue,
                                           QWidget* parent)
    : QDialog(parent), german_(preselected == Language::German) {
  setObjectName(QStringLiteral("languageDialog"));
  setWindowTitle(QStringLiteral("Velquor"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Language Choice Sprachenauswahl"), this));
  deutsch_ = dialogs::makeRadio(QStringLiteral("Deutsch"), this);
  deutsch_->setObjectName(QStringLiteral("deutsch"));
  english_ = dialogs::makeRadio(QStringLiteral("English"), this);
  english_->setObjectName(QStringLiteral("english"));
  layout->addWidget(deutsch_);
  layout->addWidget(english_);
  // clicked comes from the user, not from setChecked(), so choose() can set both buttons without
  // calling itself again.
  connect(deutsch_, &QRadioButton::clicked, this, [this] { choose(true); });
  connect(english_, &QRadioButton::clicked, this, [this] { choose(false); });
  const QString cancel = dialogs::uiText(catalogue.text(Row::Abort));
  layout->addWidget(dialogs::makeButtons(this, &cancel, [this] { accept(); }));
  // Must follow the creation of both buttons, since choose() dereferences them.
  choose(german_);
  dialogs::centre(this);
}

void LanguageChoiceDialog::choose(bool german) {
  german_ = german;
  deutsch_->setChecked(german_);
  english_->setChecked(!german_);
}

std::optional<Language> QtLanguageDialog::run(Language preselected, const Catalogue& catalogue) {
  LanguageChoiceDialog dialog(preselected, catalogue, QApplication::activeWindow());
  // An empty result keeps a cancelled dialog distinct from confirming the preselected language.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.chosen();
}

}  // namespace vq
