#pragma once
// A plain Qt language choice for the first start and the Language command, used while the
// dialogs provide none of their own (Dialogs::languageDialog() is null): the fixed text
// "Language Choice Sprachenauswahl", "Deutsch" and "English" as exclusive buttons, OK, and Cancel
// captioned with row 19; centred on its parent.
//
// Threads: user-interface thread only.

#include <QPointer>
#include <QWidget>

#include "shell/LanguageDialog.h"

namespace vq {

class SimpleLanguageChoice : public LanguageDialog {
 public:
  explicit SimpleLanguageChoice(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  std::optional<Language> run(Language preselected, const Catalogue& catalogue) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace vq
