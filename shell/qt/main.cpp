// velquor: the command line is answered before the window system is opened, so --help, --version
// and bad arguments need no display; a display that cannot be opened ends the program with a
// message and exit status 1 instead of Qt's abort.

#include <QApplication>
#include <QStringList>
#include <QTextBrowser>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/qt/Application.h"
#include "shell/qt/CommandLine.h"
#include "shell/qt/HelpWindow.h"
#include "shell/qt/ProgramIcon.h"
#include "shell/qt/SignalPipe.h"

namespace {

// The platform and display the QApplication is going to open, from the arguments and the
// environment as Qt takes them.
struct WindowSystem {
  std::string platform;
  std::string display;
};

WindowSystem windowSystemOf(int argc, char** argv) {
  WindowSystem w;
  if (const char* p = std::getenv("QT_QPA_PLATFORM")) w.platform = p;
  if (const char* d = std::getenv("DISPLAY")) w.display = d;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) == 0) a.erase(0, 1);
    std::string* target = a.rfind("-platform", 0) == 0  ? &w.platform
                          : a.rfind("-display", 0) == 0 ? &w.display
                                                        : nullptr;
    if (target == nullptr) continue;
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (name != "-platform" && name != "-display") continue;
    if (eq != std::string::npos)
      *target = a.substr(eq + 1);
    else if (i + 1 < argc)
      *target = argv[++i];
  }
  return w;
}

WindowSystem startingOn;

// Qt reports a window system that cannot be opened with warnings and then a fatal message, on
// which it aborts. While the QApplication is made its messages are held back: on the fatal one
// the program says what is wrong and ends; otherwise they are passed on afterwards.
QtMessageHandler qtHandler = nullptr;
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<HeldMessage>* held = nullptr;

void whileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    if (held) held->push_back({type, context.category ? context.category : "", text});
    return;
  }
  const std::string& platform = startingOn.platform;
  const bool x11 = platform.empty() || platform.find("xcb") != std::string::npos;
  if (x11 && startingOn.display.empty())
    std::fputs("velquor: cannot open a window: no display (DISPLAY is not set).\n", stderr);
  else if (x11)
    std::fprintf(stderr, "velquor: cannot open a window: the display \"%s\" cannot be opened.\n",
                 startingOn.display.c_str());
  else
    std::fprintf(stderr,
                 "velquor: cannot open a window: the window system \"%s\" cannot be started.\n",
                 platform.c_str());
  std::fputs("velquor needs a desktop session; velquor-tool log measures without windows.\n",
             stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

// --manual: the user manual alone; SIGINT and SIGTERM close it.
int showManual(vq::Language language) {
  vq::HelpWindow help;
  if (!help.showTopic(language == vq::Language::German ? "velquord.hlp" : "velquore.hlp", {})) {
    std::fprintf(stderr, "velquor: %s\n", help.browser()->toPlainText().toLocal8Bit().constData());
    return 1;
  }
  vq::SignalPipe endOnSignal([&help](int) { help.close(); });
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  {
    const vq::CommandLine early =
        vq::parseCommandLineBeforeQt(std::vector<std::string>(argv + 1, argv + argc));
    if (early.outcome == vq::CommandLine::Outcome::Exit) {
      std::fputs(early.message.c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (early.outcome == vq::CommandLine::Outcome::Error) {
      std::fprintf(stderr, "velquor: %s\nTry 'velquor --help'.\n", early.message.c_str());
      return 2;
    }
  }

  startingOn = windowSystemOf(argc, argv);
  std::vector<HeldMessage> startMessages;
  held = &startMessages;
  qtHandler = qInstallMessageHandler(whileStarting);
  QApplication qtApp(argc, argv);
  qInstallMessageHandler(qtHandler);
  held = nullptr;
  for (const HeldMessage& m : startMessages) {
    const QMessageLogContext context(nullptr, 0, nullptr, m.category.c_str());
    if (qtHandler) qtHandler(m.type, context, m.text);
  }

  vq::identifyProgram();
  vq::CommandLine line = vq::parseCommandLine(vq::applicationArguments());
  if (line.outcome == vq::CommandLine::Outcome::Exit) {
    std::fputs(line.message.c_str(), stdout);
    return 0;
  }
  if (line.outcome == vq::CommandLine::Outcome::Error) {
    std::fprintf(stderr, "velquor: %s\nTry 'velquor --help'.\n", line.message.c_str());
    return 2;
  }
  if (line.manual) return showManual(*line.manual);
  vq::Application app(std::move(line), {});
  if (!app.initInstance()) return app.exitCode();
  return app.exec();
}
