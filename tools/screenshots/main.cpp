// velquor-screenshots OUTPUT_DIR: renders the chart, big-text, bar-graph, pointer-meter and X-Y
// views with live-looking data into OUTPUT_DIR/{chart,bigtext,bar,pointer,xy}-{de,en}.png.
//
// The data come from the demo's simulated meters (their frame generators, COM1..COM4 as in
// `velquor --demo`) through the program's own evaluation, one poll cycle a second on a clock of
// its own, so that the time grid and its labels look as after ten minutes of measuring. The views
// are the program's widgets on the offscreen platform, driven by the messages the evaluation
// posts, exactly as in a measurement.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "Scene.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: velquor-screenshots OUTPUT_DIR\n");
    return std::strcmp(argv[argc - 1], "--help") == 0 ? 0 : 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "velquor-screenshots: cannot make %s\n", argv[1]);
    return 1;
  }
  for (const vq::Language lang : {vq::Language::German, vq::Language::English}) {
    vq::screenshots::Scene scene(lang);
    scene.measure();
    const QString suffix =
        lang == vq::Language::German ? QStringLiteral("-de.png") : QStringLiteral("-en.png");
    for (const auto& [name, image] : scene.pictures()) {
      const QString path = out.filePath(QString::fromLatin1(name) + suffix);
      if (!image.save(path)) {
        std::fprintf(stderr, "velquor-screenshots: cannot write %s\n", path.toLocal8Bit().data());
        return 1;
      }
      std::printf("%s\n", path.toLocal8Bit().data());
    }
  }
  return 0;
}
