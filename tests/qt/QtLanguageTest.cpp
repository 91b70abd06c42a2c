// Qt's own texts follow the program's language, and the recordings' file filter takes either
// letter case of the extension.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <memory>

#include "platform/qt/QtTranslations.h"
#include "platform/qt/QtUi.h"

namespace vq::platform {
namespace {

TEST(QtTranslations, QtsOwnButtonsAreGermanWhileGermanIsChosen) {
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
    GTEST_SKIP() << "qt6-translations-l10n is not installed";
  int argc = 1;
  char name[] = "qt_tests";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (QCoreApplication::instance() == nullptr) app = std::make_unique<QCoreApplication>(argc, argv);
  // The texts QDialogButtonBox and the file dialog take from the platform theme.
  const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  EXPECT_EQ(cancel(), "Cancel");
  ASSERT_TRUE(useQtTranslations(Language::German));
  EXPECT_EQ(cancel(), "Abbrechen");
  ASSERT_TRUE(useQtTranslations(Language::English));
  EXPECT_EQ(cancel(), "Cancel");
}

TEST(FileDialogFilter, TakesBothLetterCasesOfTheExtension) {
  EXPECT_EQ(fileDialogFilter("*.CMM"), "*.CMM *.cmm");
  EXPECT_EQ(fileDialogFilter("*.cmm"), "*.cmm *.CMM");
  EXPECT_EQ(fileDialogFilter("*"), "*");
}

}  // namespace
}  // namespace vq::platform
