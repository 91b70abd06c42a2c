#pragma once
// Qt's own texts (the buttons and file dialogs Qt draws) in the program's language: the
// qtbase translation of the Qt installation (qt6-translations-l10n) while German is chosen.
// User-interface thread, with the application object in place.

#include "platform/Language.h"

namespace vq::platform {

// Switches Qt's texts to `lang`; false when German was asked and no translation is installed
// (Qt's texts stay English then).
bool useQtTranslations(Language lang);

}  // namespace vq::platform
