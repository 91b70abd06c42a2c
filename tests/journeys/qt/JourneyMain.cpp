// velquor-journey: the program velquor (its Application, dialogs and windows, on the window
// system it is started on, made as shell/qt/main.cpp makes them) with a journey driving it.
// Usage, as velquor's:
//   VQ_JOURNEY=NAME VQ_JOURNEY_DIR=FOLDER velquor-journey --demo --profile FILE
// tests/journeys/run-journey.sh starts it on a private X server with a window manager.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Journeys.h"
#include "shell/qt/Application.h"
#include "shell/qt/CommandLine.h"
#include "shell/qt/ProgramIcon.h"

int main(int argc, char** argv) {
  const char* name = std::getenv("VQ_JOURNEY");
  const char* folder = std::getenv("VQ_JOURNEY_DIR");
  if (name == nullptr || folder == nullptr) {
    std::fputs("velquor-journey: set VQ_JOURNEY and VQ_JOURNEY_DIR\n", stderr);
    return 2;
  }
  vq::journey::installMessageRecorder();
  QApplication qtApp(argc, argv);
  vq::identifyProgram();
  vq::CommandLine line = vq::parseCommandLine(vq::applicationArguments());
  if (line.outcome != vq::CommandLine::Outcome::Run) {
    std::fprintf(stderr, "velquor-journey: %s\n", line.message.c_str());
    return 2;
  }
  vq::Application app(std::move(line), {});
  std::unique_ptr<vq::journey::Journey> journey = vq::journey::makeJourney(name, app, folder);
  if (!journey) {
    std::fprintf(stderr, "velquor-journey: no journey \"%s\"\n", name);
    return 2;
  }
  journey->start();
  int code = app.initInstance() ? app.exec() : app.exitCode();
  journey->join();
  return code;
}
