// initInstance(): the first start's language dialog loop, the frame it creates, the settings
// written at the end and read back by the next start.

#include <gtest/gtest.h>

#include <QMenuBar>

#include "ShellQtSupport.h"
#include "shell/FirstStart.h"
#include "shell/Settings.h"

namespace vq::testing {
namespace {

using namespace std::chrono_literals;

TEST(FirstStartLanguage, TheDialogComesBackUntilOkWithGermanPreselectedAndAnEnglishCancel) {
  ScriptedLanguageDialog dialog;
  dialog.results = {std::nullopt, std::nullopt, Language::German};
  Catalogue catalogue;
  catalogue.applyLanguage(Language::German);
  EXPECT_EQ(chooseFirstLanguage(dialog, catalogue), Language::German);
  EXPECT_EQ(dialog.preselected, std::vector<Language>(3, Language::German));
  EXPECT_EQ(dialog.cancelCaptions, std::vector<std::string>(3, "Abort"));
}

TEST(FirstStartLanguage, AnEndRequestedWhileTheDialogIsUpLeavesWithoutALanguage) {
  ScriptedLanguageDialog dialog;  // answers Cancel every time
  bool ended = false;
  dialog.onRun = [&] { ended = dialog.preselected.size() == 2; };
  Catalogue catalogue;
  EXPECT_EQ(chooseFirstLanguage(dialog, catalogue, [&] { return ended; }), std::nullopt);
  EXPECT_EQ(dialog.preselected.size(), 2u);
}

std::string value(const TempProfile& profile, const char* name) {
  platform::QtProfileStore store(profile.path());
  return store.read(kProfileSection, name);
}

TEST(StartUp, FirstStartShowsTheDialogUntilOkAndSavesTheChosenLanguage) {
  for (const Language lang : {Language::German, Language::English}) {
    TempProfile profile;
    {
      AppRun run(profile.path());
      run.language.results = {std::nullopt, std::nullopt, lang};
      ASSERT_TRUE(run.start());
      EXPECT_EQ(run.language.preselected.size(), 3u);
      EXPECT_EQ(run.frame().windowTitle(), QStringLiteral("Velquor"));
      EXPECT_TRUE(run.frame().isVisible());
      EXPECT_EQ(run.frame().menuBar()->objectName(),
                lang == Language::German ? QStringLiteral("menu129") : QStringLiteral("menu159"));
      run.close();
    }
    const std::string daten = value(profile, "Daten");
    ASSERT_EQ(daten.size(), kDatenLength);
    EXPECT_EQ(daten.substr(0, 2), lang == Language::German ? "1D" : "1E");
  }
}

TEST(StartUp, TheFrameTakesTheStoredBoxAndSplitterPositionAndKeepsThemAcrossRestarts) {
  // Zoom 2 shows the chart's vertical scroll bar, which the plot width leaves out.
  for (const char* zoom : {"   1.0", "   2.0"}) {
    SCOPED_TRACE(zoom);
    TempProfile profile;
    {
      platform::QtProfileStore store(profile.path());
      store.write(kProfileSection, "Daten",
                  std::string("1E0000  1000") + zoom +
                      " 10    5000  100  700  120  520  333  300    1    1    0    0    0    0");
      store.write(kProfileSection, "Fenster",
                  "  100  120  600  400  358  246  614  422  460  317  716  493  563  387  819  563"
                  "  665  458  819  563");
    }
    std::vector<std::string> saved;
    for (int start = 0; start < 2; ++start) {
      AppRun run(profile.path());
      ASSERT_TRUE(run.start());
      EXPECT_TRUE(run.language.preselected.empty());  // not a first start
      EXPECT_EQ(run.frame().frameGeometry(), QRect(100, 120, 600, 400));
      EXPECT_EQ(run.frame().chartView()->width(), 333);
      run.close();
      saved.push_back(value(profile, "Daten"));
    }
    // Placement from the window as it is; splitter position as stored, at every restart.
    EXPECT_EQ(saved[0].substr(12, 6), zoom);
    EXPECT_EQ(saved[0].substr(29, 25), "  100  700  120  520  333");
    EXPECT_EQ(saved[1], saved[0]);
  }
}

TEST(StartUp, SettingsWrittenAtTheEndAreReadBackAndWrittenAgainByteForByte) {
  TempProfile profile;
  {
    AppRun first(profile.path());
    first.language.results = {Language::German};
    ASSERT_TRUE(first.start());
    // Something to keep: a graph and a meter type, a rate.
    first.context().tables.ports[1].meterType = meter::Metrix45;
    GraphRecord& g = first.context().tables.graphs[0];
    g.slotFree = false;
    g.source[0] = 1;
    g.colour = 6;
    g.correction[0] = -0.5f;
    first.frame().executeCommand(32776);  // 2 sec
    first.close();
  }
  const std::string written = profile.read();
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(value(profile, "Daten").substr(0, 12), "1D0300  2000");
  EXPECT_NE(value(profile, "Kurve0").find("-5,0000e-001"), std::string::npos);
  std::vector<std::string> firstValues;
  for (const char* name : {"Daten", "Kurve0", "Kurve1", "Kurve7"}) {
    firstValues.push_back(value(profile, name));
  }

  auto again = [&] {
    AppRun next(profile.path());
    ASSERT_TRUE(next.start());
    EXPECT_TRUE(next.language.preselected.empty());
    EXPECT_EQ(next.context().settings.currentLanguage, Language::German);
    EXPECT_EQ(next.context().settings.updateRateMs, 2000);
    EXPECT_EQ(next.context().tables.ports[1].meterType, meter::Metrix45);
    EXPECT_FALSE(next.context().tables.graphs[0].slotFree);
    EXPECT_EQ(next.context().tables.graphs[0].colour, 6);
    EXPECT_FLOAT_EQ(next.context().tables.graphs[0].correction[0], -0.5f);
    next.close();
  };
  again();
  std::vector<std::string> secondValues;
  for (const char* name : {"Daten", "Kurve0", "Kurve1", "Kurve7"}) {
    secondValues.push_back(value(profile, name));
  }
  EXPECT_EQ(secondValues, firstValues);
  // The first-start boxes of the bar-graph, pointer-meter and X-Y windows reach past the right
  // edge of the screen, so the read at the second start narrows them once; from then on the
  // settings come back unchanged.
  const std::string second = profile.read();
  again();
  EXPECT_EQ(profile.read(), second);
}

TEST(StartUp, AnEndRequestedDuringTheFirstStartDialogEndsWithoutAFrameOrSettings) {
  TempProfile profile;
  AppRun run(profile.path());
  run.language.onRun = [&] { run.app().requestEnd(); };
  EXPECT_FALSE(run.start());
  EXPECT_EQ(run.app().mainFrame(), nullptr);
  EXPECT_EQ(run.app().exitCode(), 0);
  run.end();
  EXPECT_EQ(value(profile, "Daten"), "");
}

}  // namespace
}  // namespace vq::testing
