/*
 * Swaps Qt's own texts by keeping at most one qtbase translator, owned by a static pointer across
 * calls and dropped before another is loaded.
 */
#include "platform/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vq::platform {

bool useQtTranslations(Language lang) {
  static QTranslator* qtbase = nullptr;
  if (qtbase != nullptr) {
    QCoreApplication::removeTranslator(qtbase);
    delete qtbase;
    qtbase = nullptr;
  }
  if (lang != Language::German) return true;
  auto* translator = new QTranslator;
  if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  // Set only after a successful load, so after a failure the next call finds null and deletes
  // nothing twice.
  qtbase = translator;
  return true;
}

}  // namespace vq::platform
