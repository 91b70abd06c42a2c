/*
 * Turns the argument list into a CommandLine in stages: Qt's own options are passed over, the port
 * arguments are taken out, QCommandLineParser reads the rest, and the values and their
 * combinations are checked last. The first stage that finds an error, or a request for help or
 * version, fills in the outcome and message and returns at once. An outcome of Run therefore means
 * that every check was passed. Nothing is printed here and the stored port paths change only in
 * applyGivenPorts(), which lays the given ports over them.
 */
#include "shell/qt/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

#include "shell/qt/StationWatch.h"

namespace vq {

namespace {

// portGiven() takes a path that is not empty as given, so parsing has to begin with every path
// empty; a path left in here would replace a stored one in applyGivenPorts().
platform::PortPaths noPorts() {
  platform::PortPaths p;
  for (int i = 0; i < platform::kSerialPortCount; ++i) p.setPath(i, {});
  return p;
}

// The options QGuiApplication, QApplication and the xcb platform take out of argv themselves.
// Qt spells each with one or two dashes.
struct QtOption {
  const char* name;
  bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true},
    {"qwindowtitle", true},    {"title", true},
    {"qwindowicon", true},     {"icon", true},
    {"display", true},         {"name", true},
    {"visual", true},          {"session", true},
    {"style", true},           {"stylesheet", true},
    {"qmljsdebugger", true},   {"reverse", false},
    {"widgetcount", false},    {"testability", false},
    {"sync", false},           {"nograb", false},
    {"dograb", false},
};

// The number of arguments a Qt option at `arg` takes up (1 or 2), or 0 when it is not one.
int qtOptionLength(const std::string& arg, bool valueFollows) {
  // A lone "-" is too short to be an option and is left for our parser.
  if (arg.size() < 2 || arg[0] != '-') return 0;
  // Drops one or two dashes, so "-style" and "--style" both look up "style"; the part from "=" on
  // is cut off below.
  std::string name = arg.substr(arg[1] == '-' ? 2 : 1);
  const std::size_t eq = name.find('=');
  const bool inlineValue = eq != std::string::npos;
  if (inlineValue) name.resize(eq);
  for (const QtOption& o : kQtOptions) {
    if (name != o.name) continue;
    // A flag takes no value, so "-sync" counts as one argument while "-sync=1" is not taken as
    // Qt's and goes on to our parser.
    if (!o.takesValue) return inlineValue ? 0 : 1;
    if (inlineValue) return 1;
    // "-style fusion" takes two arguments. A "-style" at the very end has no value and is left for
    // our parser instead of being dropped silently.
    return valueFollows ? 2 : 0;
  }
  return 0;
}

}  // namespace

std::string commandLineHelp() {
  return "Usage: velquor [options] [FILE]\n"
         "Logs and displays the readings of up to four multimeters on COM1 to COM4.\n"
         "\n"
         "Options:\n"
         "  -h, --help          Shows this help and ends.\n"
         "  -V, --version       Shows the version and ends (-v too).\n"
         "  --demo              Simulated meters on COM1 to COM4, with a profile of their own.\n"
         "  --port N=PATH       COM N (1 to 4) is the device PATH for this run; may be repeated.\n"
         "  --profile FILE      Reads and writes the settings in FILE.\n"
         "  --manual LANG       Shows the user manual (de or en) in a window of its own.\n"
         "  --watch URL         Shows the station at mqtt://[user@]host[:port]/PREFIX/STATION,\n"
         "                      read-only (a user's password: VELQUOR_MQTT_PASSWORD).\n"
         "  --mqtt-cafile F     With an mqtts:// --watch: the broker's certificate authority\n"
         "                      (default: the one of the MQTT settings, else the system's).\n"
         "  FILE                A recording (.CMM) to play back, from its first screen.\n"
         "\n"
         "Qt's standard options are taken too, among them:\n"
         "  -platform NAME      The window system (xcb, wayland, offscreen).\n"
         "  -display DISPLAY    The X server to open the windows on.\n"
         "  -geometry WxH+X+Y   The main window's size and place.\n"
         "  -style NAME         The widget style.\n"
         "\n"
         "Without a display velquor ends with exit status 1; bad arguments give 2.\n"
         "Measuring without windows: velquor-tool log (see velquor-tool --help).\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  line.ports = noPorts();
  // The command line comes before the settings, so before the language: its texts are English.
  const platform::PortArguments ports =
      platform::applyPortArguments(arguments, line.ports, Language::English);
  // A bad port argument ends the parsing first, even when --help is also given.
  if (!ports.ok) {
    line.outcome = CommandLine::Outcome::Error;
    line.message = ports.error;
    return line;
  }

  QCommandLineParser parser;
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"),
                                 QStringLiteral("help-all"), QStringLiteral("?")},
                                QStringLiteral("help"));
  const QCommandLineOption version(
      {QStringLiteral("v"), QStringLiteral("V"), QStringLiteral("version")},
      QStringLiteral("version"));
  const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("demo"));
  const QCommandLineOption profile(QStringLiteral("profile"), QStringLiteral("profile"),
                                   QStringLiteral("FILE"));
  const QCommandLineOption manual(QStringLiteral("manual"), QStringLiteral("manual"),
                                  QStringLiteral("LANG"));
  const QCommandLineOption watch(QStringLiteral("watch"), QStringLiteral("watch"),
                                 QStringLiteral("URL"));
  const QCommandLineOption caFile(QStringLiteral("mqtt-cafile"), QStringLiteral("mqtt-cafile"),
                                  QStringLiteral("F"));
  for (const QCommandLineOption& o : {help, version, demo, profile, manual, watch, caFile})
    parser.addOption(o);

  // parse() skips the first entry as the program's name; without this one the first real argument
  // would be lost.
  QStringList args{QStringLiteral("velquor")};
  // Only what the port stage left over is parsed. The local 8-bit encoding is used here and again
  // when file names are taken out, so that they come back in the encoding they were given in.
  for (const std::string& a : ports.others) args << QString::fromLocal8Bit(a.c_str());
  // parse() reports an error through its result, whereas process() would show it and end the
  // program itself.
  if (!parser.parse(args)) {
    line.outcome = CommandLine::Outcome::Error;
    line.message = parser.errorText().toStdString();
    return line;
  }
  // The message names the second file: "a.CMM b.CMM" complains about b.CMM.
  if (parser.positionalArguments().size() > 1) {
    line.outcome = CommandLine::Outcome::Error;
    line.message = "Unknown argument: " + parser.positionalArguments().at(1).toStdString() +
                   " (one recording at a time)";
    return line;
  }
  if (!parser.positionalArguments().isEmpty())
    line.recording = parser.positionalArguments().front().toLocal8Bit().toStdString();
  // Stands after the syntax checks and before the checks of values: "--help" with an unknown
  // option is an error, but "--help --manual fr" shows the help. Help also wins over --version.
  if (parser.isSet(help)) {
    line.outcome = CommandLine::Outcome::Exit;
    line.message = commandLineHelp();
    return line;
  }
  if (parser.isSet(version)) {
    line.outcome = CommandLine::Outcome::Exit;
    line.message = "velquor " VQ_VERSION "\n";
    return line;
  }
  if (parser.isSet(manual)) {
    const QString lang = parser.value(manual);
    // The comparison is exact, so "DE" is refused too.
    if (lang != QLatin1String("de") && lang != QLatin1String("en")) {
      line.outcome = CommandLine::Outcome::Error;
      line.message = "--manual needs de or en, not \"" + lang.toStdString() + "\"";
      return line;
    }
    line.manual = lang == QLatin1String("de") ? Language::German : Language::English;
  }
  if (parser.isSet(watch)) {
    const std::string url = parser.value(watch).toStdString();
    std::string error;
    // The parsed target is used only as a check here; the URL itself is kept as text.
    if (!parseWatchUrl(url, error)) {
      line.outcome = CommandLine::Outcome::Error;
      line.message = "--watch: " + error;
      return line;
    }
    if (line.recording) {
      line.outcome = CommandLine::Outcome::Error;
      line.message = "--watch shows a station, not a recording: " + *line.recording;
      return line;
    }
    line.watch = url;
  }
  if (parser.isSet(caFile)) {
    std::string error;
    // Has to follow the --watch block, which sets line.watch. Without a watch the target stays
    // empty, so a lone --mqtt-cafile gets the same message as one beside a URL without TLS.
    const std::optional<WatchTarget> target =
        line.watch ? parseWatchUrl(*line.watch, error) : std::nullopt;
    if (!target || !target->url.tls) {
      line.outcome = CommandLine::Outcome::Error;
      line.message = "--mqtt-cafile goes with an mqtts:// --watch URL";
      return line;
    }
    line.caFile = parser.value(caFile).toLocal8Bit().toStdString();
  }
  line.demo = parser.isSet(demo);
  if (parser.isSet(profile)) line.profile = parser.value(profile).toLocal8Bit().toStdString();
  return line;
}

CommandLine parseCommandLineBeforeQt(const std::vector<std::string>& arguments) {
  std::vector<std::string> ours;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // For "-platform xcb --demo" the first argument gives 2, i moves on to "xcb" and the loop's
    // own step reaches "--demo", the only one kept.
    const int taken = qtOptionLength(arguments[i], i + 1 < arguments.size());
    if (taken == 0)
      ours.push_back(arguments[i]);
    else
      i += static_cast<std::size_t>(taken - 1);
  }
  return parseCommandLine(ours);
}

// Ports not given keep their stored path. The index counts from 0, so "--port 2=PATH" replaces
// only the path at index 1.
void applyGivenPorts(const CommandLine& line, platform::PortPaths& paths) {
  for (int i = 0; i < platform::kSerialPortCount; ++i) {
    if (line.portGiven(i)) paths.setPath(i, line.ports.path(i));
  }
}

}  // namespace vq
