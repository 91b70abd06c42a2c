#pragma once
// The bilingual message catalogue: kCatalogueRows texts per language, addressed by row. Texts are
// UTF-8 and are looked up at the moment they are shown, so a switch never rewrites what is already
// on screen.

#include "core/CatalogueRow.h"
#include "platform/Language.h"

namespace vq {

inline constexpr int kCatalogueRows = 132;

class Catalogue {
 public:
  Catalogue() = default;  // English current until applyLanguage runs
  // The row's text in the current language; a row outside the table gives "".
  const char* text(Row row) const;
  static const char* text(Language lang, Row row);

  // Makes the language current for texts, numbers and help.
  void applyLanguage(Language lang);
  Language language() const { return language_; }
  int currentLanguage() const { return static_cast<int>(language_); }
  // "velquord.hlp" in German, "velquore.hlp" in English.
  const char* helpFileName() const;

 private:
  Language language_ = Language::English;
};

}  // namespace vq
