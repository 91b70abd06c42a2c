#pragma once
// The bilingual message catalogue: 117 texts per language, addressed by row. Texts are UTF-8 and
// are looked up at the moment they are shown, so a switch never rewrites what is already on screen.

#include "platform/Language.h"

namespace vq {

inline constexpr int kCatalogueRows = 117;

class Catalogue {
 public:
  Catalogue() = default;  // English current until ApplyLanguage runs
  // Row of the current language; an out-of-range row gives "".
  const char* text(int row) const;
  static const char* text(Language lang, int row);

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
