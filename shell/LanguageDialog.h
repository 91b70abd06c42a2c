#pragma once
// The language dialog: "Deutsch" and "English" as two exclusive choices,
// OK, and a Cancel button captioned with Row::Abort of the catalogue's current language; centred.
// Run modally by the first start (again and again until OK) and by the Language command.
//
// Threads: user-interface thread only. The catalogue outlives the call.

#include <optional>

#include "core/Catalogue.h"
#include "platform/Language.h"

namespace vq {

class LanguageDialog {
 public:
  virtual ~LanguageDialog() = default;
  // Shows the dialog with `preselected` chosen. The chosen language when it is left with OK;
  // nothing after Cancel, Escape or closing it.
  virtual std::optional<Language> run(Language preselected, const Catalogue& catalogue) = 0;
};

}  // namespace vq
