// The program's publishing to a broker: its settings in the profile and the password beside it,
// what the dialog refuses, and a demo measurement whose samples reach a real broker.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include "ShellQtSupport.h"
#include "platform/SecretFile.h"
#include "shell/MqttSettings.h"
#include "shell/qt/MqttDialog.h"
#include "tests/mqtt/MqttBroker.h"

namespace vq::testing {
namespace {

using namespace std::chrono_literals;

struct SettingsErrorCase {
  const char* name;
  MqttSettings settings;
  // A text ending in ": " leaves the reason that follows it unchecked; the test compares only the
  // beginning.
  const char* german;  // how the text begins; "" for settings that can work
  const char* english;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failures instead of the raw bytes of the struct.
void PrintTo(const SettingsErrorCase& c, std::ostream* os) { *os << c.name; }

// Base for the cases below: enabled, with the given broker and each other field at its default, so
// a case differs from working settings in one field.
MqttSettings on(std::string broker) {
  MqttSettings s;
  s.enabled = true;
  s.broker = std::move(broker);
  return s;
}

class MqttSettingsError : public ::testing::TestWithParam<SettingsErrorCase> {};

TEST_P(MqttSettingsError, SaysWhatIsWrongInBothLanguages) {
  const SettingsErrorCase& c = GetParam();
  for (const auto& [lang, begin] :
       {std::pair{Language::German, c.german}, std::pair{Language::English, c.english}}) {
    const std::string error = mqttSettingsError(c.settings, lang);
    // The empty case needs its own comparison: rfind("", 0) is 0 for any text, so the prefix check
    // below would accept an error message too.
    if (*begin == '\0') {
      EXPECT_EQ(error, "") << static_cast<int>(lang);
    } else {
      // With 0 as the last position, rfind can match only at the very start, so this is a
      // starts-with test.
      EXPECT_EQ(error.rfind(begin, 0), 0u) << error;
    }
  }
}

MqttSettings withPrefix(std::string prefix) {
  MqttSettings s = on("mqtt://bench.lab");
  s.prefix = std::move(prefix);
  return s;
}
MqttSettings withStation(std::string station) {
  MqttSettings s = on("mqtt://bench.lab");
  s.station = std::move(station);
  return s;
}
// The CA file is paired with the mqtt scheme here; the Good case shows that mqtts with a user and
// port is accepted.
MqttSettings plainWithCa() {
  MqttSettings s = on("mqtt://bench.lab");
  s.caFile = "/etc/ssl/ca.pem";
  return s;
}
// Leaves enabled at its default, so the unusable broker text must bring no error in either
// language.
MqttSettings off() {
  MqttSettings s;
  s.broker = "not a url";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MqttSettingsError,
    ::testing::Values(
        SettingsErrorCase{"Good", on("mqtts://ana@bench.lab:8883"), "", ""},
        SettingsErrorCase{"OffIsNeverWrong", off(), "", ""},
        SettingsErrorCase{"NoBroker", on(""), "Bitte einen Broker", "Please give a broker"},
        SettingsErrorCase{"NotAnMqttUrl", on("http://bench.lab"),
                          "Die Broker-Adresse ist ungültig: ", "The broker address is not valid: "},
        SettingsErrorCase{"PrefixWithAWildcard", withPrefix("lab/#"),
                          "Das Themen-Präfix ist ungültig: ", "The topic prefix is not valid: "},
        SettingsErrorCase{"StationWithASlash", withStation("a/b"),
                          "Der Stationsname ist ungültig: ", "The station name is not valid: "},
        SettingsErrorCase{"CaFileWithoutTls", plainWithCa(), "Eine CA-Datei gehört",
                          "A CA file goes with"}),
    [](const ::testing::TestParamInfo<SettingsErrorCase>& info) { return info.param.name; });

// A file that can't be opened gives the same empty text as an empty one.
std::string fileText(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// Looks one level deep, matching the command id kept in each action's data. Every entry of the
// menu bar must own a menu, as it is dereferenced unchecked; nullptr means no item has the id.
QAction* menuAction(CMainFrame& frame, int id) {
  for (QAction* top : frame.menuBar()->actions())
    for (QAction* a : top->menu()->actions())
      if (!a->isSeparator() && a->data().toInt() == id) return a;
  return nullptr;
}

// Settings and password survive the program's end; the password never goes into the profile,
// and a file that is no longer wanted goes.
TEST(MqttPublishing, TheSettingsStayInTheProfileAndAKeptPasswordOnlyInItsOwnFile) {
  TempProfile profile;
  const std::string secretFile = profile.path() + ".mqtt-password";
  MqttSettings settings = on("mqtt://ana@127.0.0.1:1");
  settings.prefix = "lab3";
  settings.station = "bench-7";
  settings.qos = 0;
  settings.keepPassword = true;
  {
    // The inner scope destroys the first run before the files are read, so the checks see what is
    // left on disk and not what the program holds in memory.
    AppRun run(profile.path(), {"--demo"});
    run.language.results = {Language::English};
    ASSERT_TRUE(run.start());
    ASSERT_NE(menuAction(run.frame(), 32900), nullptr) << "no MQTT item in the menu";
    // The password travels beside the settings, not inside them, which is why the later comparison
    // of settings says nothing about it.
    run.frame().mqtt()->apply(settings, "s3cr3t-pw");
    run.close();
  }
  EXPECT_EQ(fileText(profile.path()).find("s3cr3t-pw"), std::string::npos);
  EXPECT_EQ(platform::readSecretLine(secretFile), std::optional<std::string>("s3cr3t-pw"));
  struct stat st {};
  ASSERT_EQ(::stat(secretFile.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode, leaving only the permissions: read and write
  // for the owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second program on the same profile must read back settings equal to those applied, including
  // the non-default prefix, station and qos.
  AppRun again(profile.path(), {"--demo"});
  ASSERT_TRUE(again.start());
  EXPECT_EQ(again.frame().mqtt()->settings(), settings);
  // Withdrawing the wish to keep the password has to delete the file during apply(), while the
  // program is still running.
  settings.keepPassword = false;
  again.frame().mqtt()->apply(settings, "");
  EXPECT_NE(::stat(secretFile.c_str(), &st), 0) << "the password file is still there";
  again.close();
}

// A kept password file that someone else made, readable by all, is replaced, not written into.
TEST(MqttPublishing, AKeptPasswordIsWrittenIntoANewFileForTheUserAlone) {
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("pw")).toStdString();
  {
    // The block closes the file, flushing its old content before the mode is widened and the path
    // written again.
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old\n");
  }
  ::chmod(path.c_str(), 0644);
  std::string error;
  ASSERT_TRUE(platform::writeSecretLine(path, "new", error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Opening an existing file for writing keeps its mode, so 0600 after 0644 shows more than a
  // plain overwrite.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(platform::readSecretLine(path), std::optional<std::string>("new"));
}

TEST(MqttPublishing, ADemoMeasurementPublishesItsSamplesAndSaysOfflineAtStop) {
  MqttBroker broker({"bench", "pw-42"});
  ASSERT_TRUE(broker.ok()) << broker.log();
  // The watcher must be subscribed before the measurement starts, or it could miss the first
  // messages, among them the "online" that is checked as the first status.
  Subscriber watcher(broker.port(), "lab/#", "", "bench", "pw-42");
  ASSERT_TRUE(watcher.waitSubscribed());

  TempProfile profile;
  AppRun run(profile.path(), {"--demo"});
  run.language.results = {Language::English};
  ASSERT_TRUE(run.start());
  // The URL carries only the user name; the password goes separately to apply(), and both must
  // match the pair the broker was made with.
  MqttSettings settings = on(broker.url("bench"));
  settings.prefix = "lab";
  settings.station = "demo";
  run.frame().mqtt()->apply(settings, "pw-42");
  run.frame().executeCommand(32773);  // the fastest rate
  run.frame().executeCommand(32771);  // Start
  ASSERT_TRUE(run.context().state.measurementRunning.load());
  EXPECT_TRUE(run.frame().mqtt()->publishing());

  // Enough means three samples on each of the four port topics and one status, so at least 13
  // messages. The checks below can then call front() and back() without meeting an empty list.
  auto enough = [](const std::vector<Received>& all) {
    for (int p = 1; p <= 4; ++p)
      if (onTopic(all, "lab/demo/port/" + std::to_string(p)).size() < 3) return false;
    return !onTopic(all, "lab/demo/status").empty();
  };
  // Messages come in over a real connection, so the test polls for up to 20 seconds rather than
  // expecting them right after Start.
  ASSERT_TRUE(waitUntil([&] { return enough(watcher.messages()); }, 20s))
      << watcher.messages().size()
      << " messages; pane 0: " << run.frame().statusPaneText(0).toStdString();
  EXPECT_EQ(onTopic(watcher.messages(), "lab/demo/status").front().payload, "online");
  // The note in the status bar names the broker.
  EXPECT_NE(run.frame().statusPaneText(0).toStdString().find("127.0.0.1"), std::string::npos)
      << run.frame().statusPaneText(0).toStdString();
  // Takes the newest sample of port 1. The closing brace in the series search makes it exact:
  // series 1 matches, while 10 or 12 would not.
  const std::string json = onTopic(watcher.messages(), "lab/demo/port/1").back().payload;
  EXPECT_NE(json.find("\"value\":"), std::string::npos) << json;
  EXPECT_NE(json.find("\"unit\":"), std::string::npos) << json;
  // The first Start's samples are series 1, as velquor-tool log gives them.
  EXPECT_NE(json.find("\"series\":1}"), std::string::npos) << json;

  // publishing() must be false as soon as the Stop command returns, but the farewell message still
  // has to travel through the broker, hence the wait after it.
  run.frame().executeCommand(32772);  // Stop
  EXPECT_FALSE(run.frame().mqtt()->publishing());
  ASSERT_TRUE(watcher.waitUntil(
      [](const std::vector<Received>& all) {
        const auto status = onTopic(all, "lab/demo/status");
        // back() on an empty vector is undefined, so emptiness is tested first. The last status
        // counts here, since the first one stays "online".
        return !status.empty() && status.back().payload == "offline";
      },
      10));
  run.close();
}

}  // namespace
}  // namespace vq::testing
