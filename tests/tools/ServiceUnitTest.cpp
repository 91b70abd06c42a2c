// velquor-log@.service's command line (its start script) as systemd runs it: under the unit's own
// RestrictAddressFamilies= (a seccomp filter of the kind systemd installs, tests/tools/helpers),
// its options from NAME.options in the environment-file form, publishing to a real mosquitto.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/mqtt/MqttBroker.h"
#include "tests/tools/ToolProcess.h"
#include "tests/tools/ToolRun.h"

namespace vq {
namespace {

namespace fs = std::filesystem;
using testing::Meters;
using testing::MqttBroker;
using testing::shellQuote;
using testing::Subscriber;

// The value of `key=` in the unit's template.
std::string unitValue(const std::string& key) {
  // Returns the first line that starts with the key. Including the "=" keeps a longer key with the
  // same beginning from matching. A missing key or an unreadable template gives an empty string.
  std::ifstream in(VQ_TEST_UNIT_TEMPLATE);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

// Splits at any run of white space, so empty text gives an empty list, which the test below
// refuses.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The start script installed as in a prefix: PREFIX/libexec/velquor/ and velquor-tool where the
// script looks for it, relative to itself.
struct Installed {
  fs::path root;
  fs::path script;
  explicit Installed(const fs::path& dir) : root(dir) {
    std::ifstream in(VQ_TEST_SERVICE_SCRIPT);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string marker = "tool=$(dirname \"$0\")/";
    const std::size_t at = text.find(marker);
    // Leaves script empty, which the test takes as the sign that the installation failed.
    if (at == std::string::npos) return;
    // Takes what stands between the marker and "/velquor-tool". If that were ../../bin, the link
    // below would be made in root/bin.
    const std::string relative =
        text.substr(at + marker.size(), text.find("/velquor-tool", at) - at - marker.size());
    const fs::path libexec = root / "libexec" / "velquor";
    fs::create_directories(libexec);
    // weakly_canonical resolves the ".." parts even though the target directory does not exist
    // yet. libexec is created first so that they have a real directory to start from.
    fs::create_directories(fs::weakly_canonical(libexec / relative));
    // The target is made absolute because a relative link would be resolved from the link's own
    // directory.
    fs::create_symlink(fs::absolute(std::getenv("VELQUOR_TOOL")),
                       fs::weakly_canonical(libexec / relative) / "velquor-tool");
    script = libexec / "velquor-log-service";
    // A copy, not a link to the source, so that the script's $0 lies inside this prefix and leads
    // to the link above.
    fs::copy_file(VQ_TEST_SERVICE_SCRIPT, script);
    fs::permissions(script, fs::perms::owner_all);
  }
};

struct FilterCase {
  const char* name;
  bool unitsFamilies;  // the unit's list; otherwise AF_UNIX alone
};

class ServiceUnderItsAddressFilter : public ::testing::TestWithParam<FilterCase> {};

// Runs the script twice, once with the families the unit allows and once with AF_UNIX alone. The
// second run shows that the filter really takes effect and that the unit's list is what lets the
// broker be reached.
TEST_P(ServiceUnderItsAddressFilter, ReachesTheBrokerOnlyWithTheNetworkFamilies) {
  const std::vector<std::string> families = GetParam().unitsFamilies
                                                ? words(unitValue("RestrictAddressFamilies"))
                                                : std::vector<std::string>{"AF_UNIX"};
  ASSERT_FALSE(families.empty()) << "the unit restricts no address family";
  MqttBroker broker;
  ASSERT_TRUE(broker.ok()) << broker.log();
  // Subscribes before the service starts, so that no published reading is missed.
  Subscriber subscriber(broker.port(), "velquor/bench/port/#");
  ASSERT_TRUE(subscriber.waitSubscribed());
  Meters meters;
  meters.add(1, "metrix35:value=1.5");

  char pattern[] = "/tmp/vqservice-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const Installed installed(dir / "usr");
  ASSERT_FALSE(installed.script.empty()) << "the start script names no velquor-tool";
  fs::create_directories(dir / "etc");
  fs::create_directories(dir / "state");
  std::ofstream(dir / "etc" / "bench.ini").close();
  std::string options;
  for (const std::string& a : meters.args) options += a + " ";
  options += "--rate 250 --samples 4 --lang en --mqtt " + broker.url() + " --mqtt-station bench";
  // The comment line and the quoted value exercise the environment-file form that the script has
  // to read.
  std::ofstream(dir / "etc" / "bench.options")
      << "# the first bench\nVELQUOR_LOG_OPTIONS=\"" << options << "\"\n";

  // systemd sets the first two variables for a unit with configuration and state directories; here
  // they point into the temporary directory. timeout ends a run that hangs after 60 seconds.
  std::string command = "CONFIGURATION_DIRECTORY=" + shellQuote(dir / "etc") +
                        " STATE_DIRECTORY=" + shellQuote(dir / "state") +
                        " XDG_CONFIG_HOME=" + shellQuote(dir / "config") + " TZ=UTC timeout 60 " +
                        shellQuote(VQ_TEST_ADDRESS_FILTER);
  // The allowed families come before "--", the command to run under the filter after it.
  for (const std::string& f : families) command += " " + f;
  command += " -- " + shellQuote(installed.script) + " bench 2>&1";
  testing::ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.out.append(buf, n);
  const int raw = ::pclose(pipe);
  // A shell ended by a signal has no exit status and is recorded as -1, which matches neither
  // expectation below.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (run.out.find("built without Qt") != std::string::npos) {
    fs::remove_all(dir);
    GTEST_SKIP() << "this velquor-tool reads no profile, and the service always names one";
  }

  std::vector<fs::path> recordings;
  for (const auto& e : fs::directory_iterator(dir / "state")) recordings.push_back(e.path());
  ASSERT_EQ(recordings.size(), 1u) << run.out;
  std::ifstream recording(recordings[0]);
  int samples = 0;
  // The comparison adds 1 for each line that starts with "M " and 0 for the others.
  for (std::string line; std::getline(recording, line);) samples += line.rfind("M ", 0) == 0;
  // The recording is whole either way: the broker is a side of the run, not its measurement.
  EXPECT_EQ(samples, 4) << run.out;
  if (GetParam().unitsFamilies) {
    EXPECT_EQ(run.status, 0) << run.out;
    // Messages arrive on their own time, so the test waits for four, one for each sample, instead
    // of looking once.
    EXPECT_TRUE(subscriber.waitUntil([](const auto& m) { return m.size() >= 4; })) << run.out;
  } else {
    // The filtered run still records its four samples, but exits with 1 because the broker was not
    // reached.
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("not reachable (Address family not supported by protocol)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("was never reached"), std::string::npos) << run.out;
    EXPECT_TRUE(subscriber.messages().empty());
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Families, ServiceUnderItsAddressFilter,
                         ::testing::Values(FilterCase{"TheUnitsFamilies", true},
                                           FilterCase{"UnixSocketsAlone", false}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vq
