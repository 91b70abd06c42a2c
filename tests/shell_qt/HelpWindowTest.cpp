/*
 * Checks that the German and the English manual are found, have the same sections and reach the
 * help window at the asked place. The path runs from the help file name of a language to a
 * manual's file name, from there to its resource path, and finally into the window's browser. The
 * manuals are compared as raw HTML with regular expressions, without a window.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QRegularExpression>
#include <QSet>
#include <QTextBrowser>
#include <QTextDocument>

#include "DialogTestSupport.h"
#include "shell/qt/HelpWindow.h"
#include "shell/qt/ProgramIcon.h"

namespace vq {
namespace {

// Gives an empty string when the manual cannot be opened, so the tests' check for empty text
// covers a missing manual as well as an empty one.
QString readManual(const QString& name) {
  QFile file(findManual(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// The pattern needs one capture group, whose text is collected. As the result is a set, order and
// repetitions do not matter when two manuals are compared.
QSet<QString> matches(const QString& text, const QString& pattern) {
  QSet<QString> found;
  auto it = QRegularExpression(pattern).globalMatch(text);
  while (it.hasNext()) found.insert(it.next().captured(1));
  return found;
}

TEST(HelpWindow, TheHelpFileOfEachLanguageIsAManualWithTheSameSections) {
  testing::qtApp();
  // The letter before the extension selects the language: "d" leads to the German manual, "e" to
  // the English one.
  EXPECT_EQ(manualFileName("velquord.hlp"), "velquor-de.html");
  EXPECT_EQ(manualFileName("velquore.hlp"), "velquor-en.html");
  const QString de = readManual("velquor-de.html");
  const QString en = readManual("velquor-en.html");
  ASSERT_FALSE(de.isEmpty());
  ASSERT_FALSE(en.isEmpty());
  const QSet<QString> anchors = matches(en, QStringLiteral("<a name=\"([^\"]+)\">"));
  // Equal sets let the checks below use the English anchors for the links of both manuals.
  EXPECT_EQ(matches(de, QStringLiteral("<a name=\"([^\"]+)\">")), anchors);
  // Every link inside a manual leads to one of its sections.
  for (const QString& text : {de, en})
    for (const QString& link : matches(text, QStringLiteral("href=\"#([^\"]+)\"")))
      EXPECT_TRUE(anchors.contains(link)) << link.toStdString();
  // The sections the windows ask for exist, and the manual covers the Linux specifics.
  for (const char* a : {"bigtext", "bargraph", "pointer", "xy", "chart", "bigtext-pane", "ports",
                        "graphs", "options", "connect", "permissions", "recording", "playback"})
    EXPECT_TRUE(anchors.contains(QString::fromLatin1(a))) << a;
  for (const QString& text : {de, en}) {
    EXPECT_TRUE(text.contains("dialout"));
    EXPECT_TRUE(text.contains("/dev/serial/by-id/"));
    EXPECT_TRUE(text.contains("--port N="));
  }
}

// A manual looked up beside the program was missing for a build folder outside the source tree
// and for every installed program.
TEST(HelpWindow, TheManualsAreBuiltIntoTheProgramSoTheyAreFoundWhereverItRuns) {
  testing::qtApp();
  // A path starting with ":/" lies in the resources compiled into the program, so the working
  // directory and the install folder play no part.
  EXPECT_EQ(findManual("velquor-de.html"), ":/help/velquor-de.html");
  EXPECT_EQ(findManual("velquor-en.html"), ":/help/velquor-en.html");
  // A manual that does not exist gives an empty path, not one that fails later on opening.
  EXPECT_EQ(findManual("velquor-fr.html"), "");
  // The program icon comes with them, in every size the desktop entry installs.
  const QIcon icon = programIcon();
  EXPECT_EQ(icon.availableSizes().size(), 8);
  EXPECT_FALSE(icon.pixmap(QSize(48, 48)).isNull());
}

TEST(HelpWindow, ShowsTheManualOfTheCurrentLanguageAtTheAskedSection) {
  testing::qtApp();
  HelpWindow help;
  // showTopic() also shows the window; the test never calls show() itself.
  ASSERT_TRUE(help.showTopic("velquord.hlp", QStringLiteral("ports")));
  EXPECT_TRUE(help.isVisible());
  EXPECT_EQ(help.windowTitle(), "Velquor – Hilfe");
  EXPECT_TRUE(help.browser()->document()->toPlainText().contains("Benutzerhandbuch"));
  EXPECT_EQ(help.source(), ":/help/velquor-de.html");
  testing::saveShot(help, "help-de");

  // The same window changes to the other language, title included. An empty section name is
  // accepted and still counts as success.
  ASSERT_TRUE(help.showTopic("velquore.hlp", QString()));
  EXPECT_EQ(help.windowTitle(), "Velquor – Help");
  EXPECT_TRUE(help.browser()->document()->toPlainText().contains("user manual"));
  help.close();
}

TEST(HelpWindow, ContextHelpTakesTheSectionOfTheWindowOrItsParents) {
  testing::qtApp();
  QWidget window;
  window.setObjectName("barGraphWindow");
  // Declared after its parent, so it is destroyed first and takes itself off the parent's list;
  // the other way round the parent would delete an object on the stack.
  QWidget child(&window);
  // The child has no name of its own, so the search climbs to "barGraphWindow". A chain without a
  // known name, or a null widget, gives an empty section.
  EXPECT_EQ(helpAnchorFor(&child), "bargraph");
  QWidget other;
  EXPECT_EQ(helpAnchorFor(&other), "");
  EXPECT_EQ(helpAnchorFor(nullptr), "");
}

}  // namespace
}  // namespace vq
