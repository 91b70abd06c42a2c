#pragma once
// The "C" locale as a locale object, for the number helpers. Qt's application start calls
// setlocale(LC_ALL, "") on Unix, so the global locale may well use a decimal comma; our helpers
// therefore never rely on it and switch the calling thread to this object while they call the C
// runtime. Created once, never freed; any thread.

#include <locale.h>

#include <clocale>

namespace vq::platform::detail {

inline locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Makes the C locale current on this thread for the guard's lifetime.
class CLocaleScope {
 public:
  CLocaleScope() : previous_(cLocale() ? uselocale(cLocale()) : static_cast<locale_t>(nullptr)) {}
  ~CLocaleScope() {
    if (previous_) uselocale(previous_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace vq::platform::detail
