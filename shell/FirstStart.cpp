/*
 * Runs the dialog in a loop where Cancel only leads to the next pass; `abandoned`, if given, is
 * asked before each showing.
 */
#include "shell/FirstStart.h"

namespace vq {

std::optional<Language> chooseFirstLanguage(LanguageDialog& dialog, Catalogue& catalogue,
                                            const std::function<bool()>& abandoned) {
  catalogue.applyLanguage(Language::English);
  for (;;) {
    if (abandoned && abandoned()) return std::nullopt;
    if (const std::optional<Language> chosen = dialog.run(Language::German, catalogue)) {
      return chosen;
    }
  }
}

}  // namespace vq
