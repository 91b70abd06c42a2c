#pragma once
// The language dialog: the fixed text "Language Choice Sprachenauswahl", the choices "Deutsch" and
// "English" (each its own group; a click checks it and clears the other), OK, and Cancel captioned
// from Row::Abort of the current catalogue. Centred on its parent, or on the screen without one.
//
// Ownership and threads: a stack object of one run, user-interface thread only.

#include <QDialog>

#include "core/Catalogue.h"
#include "platform/Language.h"
#include "shell/LanguageDialog.h"

class QRadioButton;

namespace vq {

class LanguageChoiceDialog : public QDialog {
 public:
  LanguageChoiceDialog(Language preselected, const Catalogue& catalogue, QWidget* parent = nullptr);
  // German when "Deutsch" is the checked button, otherwise English.
  Language chosen() const { return german_ ? Language::German : Language::English; }

 private:
  void choose(bool german);
  QRadioButton* deutsch_;
  QRadioButton* english_;
  bool german_;
};

// The program's LanguageDialog: LanguageChoiceDialog run modally over the active window.
class QtLanguageDialog : public LanguageDialog {
 public:
  std::optional<Language> run(Language preselected, const Catalogue& catalogue) override;
};

}  // namespace vq
