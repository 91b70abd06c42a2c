#pragma once
// The first start's language choice: with the English catalogue current (so that Cancel reads
// "Abort"), the language dialog is shown with "Deutsch" preselected until it is left with OK.
//
// The loop also ends when `abandoned` says so (the program was asked to end, e.g. by SIGTERM,
// while the dialog was up): then no language is chosen and the caller ends the program without
// creating the frame or writing settings.
//
// Threads: user-interface thread only.

#include <functional>
#include <optional>

#include "core/Catalogue.h"
#include "shell/LanguageDialog.h"

namespace vq {

std::optional<Language> chooseFirstLanguage(LanguageDialog& dialog, Catalogue& catalogue,
                                            const std::function<bool()>& abandoned = {});

}  // namespace vq
