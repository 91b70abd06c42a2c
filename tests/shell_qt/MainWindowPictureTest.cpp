// The main window as a user sees it during a demo measurement, in both languages: the rendered
// window shows the menu of the language, the status panes and the live values in the graphs'
// colours. With VELQUOR_SCREENSHOT_DIR set, the pictures are saved there (docs/main-window-*.png).

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>

#include "ShellQtSupport.h"
#include "core/GraphColours.h"
#include "shell/qt/BigTextPane.h"

namespace vq::testing {
namespace {

using namespace std::chrono_literals;

int pixelsOf(const QImage& image, const QRect& area, QRgb colour) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x)
      n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  }
  return n;
}

TEST(MainWindowPicture, ADemoMeasurementShowsLiveValuesInTheGraphColours) {
  for (const Language lang : {Language::German, Language::English}) {
    TempProfile profile;
    AppRun run(profile.path(), {"--demo"});
    run.programDialogs = true;
    run.language.results = {lang};
    ASSERT_TRUE(run.start());
    CMainFrame& frame = run.frame();
    frame.resize(900, 420);
    frame.executeCommand(32773);  // Maximum Speed
    frame.executeCommand(32771);  // Start
    auto* pane = dynamic_cast<BigTextPane*>(frame.bigTextPane());
    ASSERT_NE(pane, nullptr);
    // The pictures for the documentation show a longer stretch of the run.
    const QByteArray dir = qgetenv("VELQUOR_SCREENSHOT_DIR");
    const int samples = dir.isEmpty() ? 6 : 120;
    ASSERT_TRUE(waitUntil([&] { return frame.chartView()->samplesDrawn() >= samples; }, 60s));
    processEvents(300ms);

    const QImage image = frame.grab().toImage();
    ASSERT_EQ(image.size(), frame.size());
    const QRect paneArea(pane->mapTo(&frame, QPoint(0, 0)), pane->size());
    for (int g = 0; g < 3; ++g) {  // red, green, blue value texts
      const Rgb c = graphColours[g];
      EXPECT_GT(pixelsOf(image, paneArea, qRgb(c.red, c.green, c.blue)), 20) << "graph " << g;
    }
    EXPECT_EQ(frame.menuBar()->actions().front()->text(),
              lang == Language::German ? QStringLiteral("Datei") : QStringLiteral("File"));

    if (!dir.isEmpty()) {
      const QString name = QString::fromUtf8(dir) + (lang == Language::German
                                                         ? QStringLiteral("/main-window-de.png")
                                                         : QStringLiteral("/main-window-en.png"));
      EXPECT_TRUE(image.save(name));
    }
    frame.executeCommand(32772);  // Stop
    run.close();
  }
}

}  // namespace
}  // namespace vq::testing
