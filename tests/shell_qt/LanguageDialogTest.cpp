/*
 * Checks the language choice as a plain dialog, as the repeated question of a first start and as
 * the language command. The plain dialog is shown without blocking and clicked directly. The other
 * two block in a modal loop, so their clicks are handed over beforehand as a handler that runs
 * once the dialog is up.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <vector>

#include "DialogTestSupport.h"
#include "shell/FirstStart.h"
#include "shell/qt/LanguageChoiceDialog.h"

namespace vq {
namespace {

using testing::checked;
using testing::click;

TEST(LanguageDialog, ShowsItsFixedTextsTheCataloguesCancelAndKeepsTheChoicesExclusive) {
  testing::qtApp();
  Catalogue catalogue;
  catalogue.applyLanguage(Language::German);
  // The preselection is English although the catalogue is German: the two are independent, and the
  // catalogue decides just the caption of "cancel" here.
  LanguageChoiceDialog dialog(Language::English, catalogue);
  dialog.show();
  testing::saveShot(dialog, "language-de");
  ASSERT_FALSE(dialog.findChildren<QLabel*>().isEmpty());
  EXPECT_EQ(dialog.findChildren<QLabel*>()[0]->text(), "Language Choice Sprachenauswahl");
  EXPECT_EQ(testing::control<QAbstractButton>(dialog, "cancel")->text(), "Abbrechen");
  EXPECT_EQ(testing::control<QAbstractButton>(dialog, "deutsch")->text(), "Deutsch");
  EXPECT_TRUE(checked(dialog, "english"));
  EXPECT_FALSE(checked(dialog, "deutsch"));

  click(dialog, "deutsch");
  EXPECT_TRUE(checked(dialog, "deutsch"));
  EXPECT_FALSE(checked(dialog, "english"));
  EXPECT_EQ(dialog.chosen(), Language::German);
  click(dialog, "english");
  click(dialog, "english");  // clicking the chosen one keeps it
  EXPECT_TRUE(checked(dialog, "english"));
  EXPECT_FALSE(checked(dialog, "deutsch"));
  EXPECT_EQ(dialog.chosen(), Language::English);

  // Centred on the screen when it has no parent.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The horizontal and vertical deviations are added; up to 4 pixels are allowed, which leaves
  // room for rounding when sizes are halved.
  const QPoint offset = dialog.frameGeometry().center() - screen.center();
  EXPECT_LE(offset.manhattanLength(), 4);
}

TEST(LanguageDialog, TheFirstStartAsksUntilOkWithDeutschPreselectedAndAbortAsCancel) {
  testing::qtApp();
  Catalogue catalogue;
  catalogue.applyLanguage(Language::German);
  QtLanguageDialog dialog;
  std::vector<QString> seen;  // cancel caption and the preselection at each showing
  // A std::function because the handler has to call it again by name. Each handler serves one
  // showing and arms the next before it returns, so the following dialog finds its answer waiting.
  std::function<void(int)> answer = [&](int round) {
    testing::onNextModal([&, round](QDialog& d) {
      seen.push_back(testing::control<QAbstractButton>(d, "cancel")->text() +
                     (checked(d, "deutsch") ? "/de" : "/en"));
      if (round == 0) {
        d.reject();  // Escape or closing: shown again
      } else if (round == 1) {
        click(d, "english");
        click(d, "cancel");  // a choice without OK counts for nothing
      } else {
        click(d, "english");
        click(d, "ok");
        // OK ends the question, so no further handler is armed that could catch a later dialog.
        return;
      }
      answer(round + 1);
    });
  };
  answer(0);
  const std::optional<Language> chosen = chooseFirstLanguage(dialog, catalogue);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, Language::English);
  // Three showings, each with Deutsch preselected: the English clicked before the cancel in the
  // second one was not carried over. The caption is "Abort" even with the German catalogue.
  EXPECT_EQ(seen, (std::vector<QString>{"Abort/de", "Abort/de", "Abort/de"}));
}

TEST(LanguageDialog, TheLanguageCommandPreselectsTheCurrentLanguageAndCancelAnswersNothing) {
  testing::qtApp();
  Catalogue catalogue;
  catalogue.applyLanguage(Language::German);
  QtLanguageDialog dialog;
  // Starts with the value the test must not find, so a handler that never ran makes the last check
  // fail.
  bool englishPreselected = true;
  testing::onNextModal([&](QDialog& d) {
    englishPreselected = checked(d, "english");
    click(d, "cancel");
  });
  EXPECT_FALSE(dialog.run(Language::German, catalogue).has_value());
  EXPECT_FALSE(englishPreselected);

  // OK without a click on a language returns the preselected one.
  testing::onNextModal([](QDialog& d) { click(d, "ok"); });
  EXPECT_EQ(dialog.run(Language::German, catalogue), Language::German);
}

}  // namespace
}  // namespace vq
