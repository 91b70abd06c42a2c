#include "shell/qt/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

namespace vq {

namespace {

platform::PortPaths noPorts() {
  platform::PortPaths p;
  for (int i = 0; i < platform::kSerialPortCount; ++i) p.setPath(i, {});
  return p;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  line.ports = noPorts();
  // The command line comes before the settings, so before the language: its texts are English.
  const platform::PortArguments ports =
      platform::applyPortArguments(arguments, line.ports, Language::English);
  if (!ports.ok) {
    line.outcome = CommandLine::Outcome::Error;
    line.message = ports.error;
    return line;
  }

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Logs and displays the readings of up to four multimeters on COM1 to COM4."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption demo(QStringLiteral("demo"),
                                QStringLiteral("Simulated meters on COM1 to COM4, with a profile "
                                               "of their own."));
  const QCommandLineOption profile(QStringLiteral("profile"),
                                   QStringLiteral("Read and write the settings in <file>."),
                                   QStringLiteral("file"));
  const QCommandLineOption port(QStringLiteral("port"),
                                QStringLiteral("COM N is the device <N=PATH> for this run."),
                                QStringLiteral("N=PATH"));
  parser.addOption(demo);
  parser.addOption(profile);
  parser.addOption(port);

  QStringList args{QCoreApplication::applicationName().isEmpty()
                       ? QStringLiteral("velquor")
                       : QCoreApplication::applicationName()};
  for (const std::string& a : ports.others) args << QString::fromLocal8Bit(a.c_str());
  if (!parser.parse(args)) {
    line.outcome = CommandLine::Outcome::Error;
    line.message = parser.errorText().toStdString();
    return line;
  }
  if (!parser.positionalArguments().isEmpty()) {
    line.outcome = CommandLine::Outcome::Error;
    line.message = "Unknown argument: " + parser.positionalArguments().front().toStdString();
    return line;
  }
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    line.outcome = CommandLine::Outcome::Exit;
    line.message = parser.helpText().toStdString();
    return line;
  }
  if (parser.isSet(version)) {
    line.outcome = CommandLine::Outcome::Exit;
    line.message = "velquor 1.0\n";
    return line;
  }
  line.demo = parser.isSet(demo);
  if (parser.isSet(profile)) line.profile = parser.value(profile).toLocal8Bit().toStdString();
  return line;
}

void applyGivenPorts(const CommandLine& line, platform::PortPaths& paths) {
  for (int i = 0; i < platform::kSerialPortCount; ++i) {
    if (line.portGiven(i)) paths.setPath(i, line.ports.path(i));
  }
}

}  // namespace vq
