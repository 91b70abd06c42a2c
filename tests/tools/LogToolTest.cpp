// velquor-tool log against simulated meters: the recorded file plays back (velquor-tool play) with
// the values the simulators sent; the ways a run ends and their exit status; a recording that
// loses lines, an existing file, a standard output whose reader has gone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Decoder.h"
#include "sim/FrameSource.h"
#include "sim/ScpiSimulator.h"
#include "sim/SimulatedMeter.h"
#include "tests/tools/ToolProcess.h"
#include "tests/tools/ToolRun.h"

namespace vq {
namespace {

using testing::Meters;
using testing::tempFile;
using testing::ToolProcess;

// What the program reads from a simulator's n-th frame.
float sentValue(const SimOptions& options, uint64_t n) {
  std::string body = FrameSource(options).frameAt(n);
  if (options.meterType == meter::Gdm705 && body.size() == 26) body = body.substr(1, 24);
  Frame frame{};
  for (std::size_t i = 0; i < body.size() && i < frame.size(); ++i)
    frame[i] = static_cast<uint8_t>(body[i]);
  return decode(options.meterType, frame, countRangeOf(options.meterType)).value();
}

// The rows of the statistics table in `output`: graph, unit and count of each (the values of a
// recording are rounded to five digits, so only these agree exactly with the live run's).
std::vector<std::string> statisticsRows(const std::string& output) {
  std::vector<std::string> rows;
  const std::size_t at = output.find("graph unit        count      minimum");
  if (at == std::string::npos) return rows;
  std::istringstream in(output.substr(at));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.rfind('g', 0) == 0) {
    std::istringstream fields(line);
    std::string graph, unit, count;
    fields >> graph >> unit >> count;
    rows.push_back(graph + " " + unit + " " + count);
  }
  return rows;
}

// "p2=1.234" values of the played-back M lines, by port number.
std::vector<std::vector<std::pair<int, double>>> playedSamples(const std::string& played) {
  std::vector<std::vector<std::pair<int, double>>> samples;
  std::istringstream in(played);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("M ", 0) != 0) continue;
    std::vector<std::pair<int, double>> values;
    std::istringstream fields(line);
    for (std::string f; fields >> f;)
      if (f.size() > 3 && f[0] == 'p' && f[2] == '=')
        values.emplace_back(f[1] - '0', std::strtod(f.c_str() + 3, nullptr));
    samples.push_back(values);
  }
  return samples;
}

struct LogCase {
  const char* name;
  std::vector<std::string> meters;  // options of the meters on COM1, COM2, ...
  const char* rate;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LogTool : public ::testing::TestWithParam<LogCase> {};

// Ramps, so that every sample's value tells which frame it came from.
TEST_P(LogTool, RecordsAFileThatPlaysBackWithTheValuesSent) {
  Meters meters;
  for (std::size_t i = 0; i < GetParam().meters.size(); ++i)
    meters.add(static_cast<int>(i) + 1, GetParam().meters[i]);
  const std::string file = tempFile(std::string(GetParam().name) + ".CMM");
  std::vector<std::string> args = {"log",       "--rate", GetParam().rate, "--record", file,
                                   "--samples", "6",      "--lang",        "en"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  ASSERT_EQ(log.finish(), 0) << log.output();
  EXPECT_NE(log.output().find("status 0: Start measure"), std::string::npos) << log.output();
  EXPECT_NE(log.output().find(" samples | 1: "), std::string::npos) << log.output();
  EXPECT_NE(log.output().find("status 2: No File        "), std::string::npos);

  // The first reading's unit is known before the graph lines are written.
  std::ifstream recorded(file, std::ios::binary);
  int graphLines = 0;
  for (std::string line; std::getline(recorded, line);) {
    if (line.rfind("K ", 0) != 0) continue;
    ++graphLines;
    EXPECT_NE(line.substr(line.size() - 2), " ?") << line;
  }
  EXPECT_EQ(graphLines, static_cast<int>(meters.sims.size()));

  // The run ends with its statistics, the same as those of its recording.
  const std::vector<std::string> live = statisticsRows(log.output());
  EXPECT_EQ(live.size(), meters.sims.size()) << log.output();
  ToolProcess stats({"stats", file});
  ASSERT_EQ(stats.finish(), 0) << stats.output();
  EXPECT_EQ(statisticsRows(stats.output()), live) << stats.output();

  ToolProcess play({"play", file});
  ASSERT_EQ(play.finish(), 0) << play.output();
  const auto samples = playedSamples(play.output());
  ASSERT_GE(samples.size(), 5u) << play.output();
  for (const auto& values : samples) {
    ASSERT_EQ(values.size(), meters.sims.size()) << play.output();
    for (const auto& [port, value] : values) {
      const SimulatedMeter& sim = *meters.sims[static_cast<std::size_t>(port - 1)];
      bool sent = false;
      for (uint64_t n = 1; n <= sim.framesSent() && !sent; ++n)
        sent = std::fabs(sentValue(sim.options(), n) - value) <= 1e-4 * std::fabs(value) + 1e-9;
      EXPECT_TRUE(sent) << "COM" << port << " " << value << " was never sent";
    }
  }
  std::remove(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Sim, LogTool,
    ::testing::Values(LogCase{"FourPolledMeters",
                              {"metrix35:wave=ramp,value=1.0,amplitude=0.5,period=8",
                               "metrix375:wave=ramp,value=-2.0,amplitude=1.0,period=5",
                               "metrix45:wave=ramp,value=10.0,amplitude=2.0,period=7",
                               "vc506:wave=ramp,value=0.1,amplitude=0.05,period=6"},
                              "500"},
                      LogCase{"Gdm705WithAMetrix",
                              {"gdm705:wave=ramp,value=3.0,amplitude=1.5,period=9,interval_ms=0",
                               "metrix45:wave=ramp,value=-1.0,amplitude=0.2,period=4"},
                              "1000"}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

std::string fileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

int countLines(const std::string& text, const std::string& prefix) {
  int n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

struct SignalCase {
  const char* name;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class LogToolSignal : public ::testing::TestWithParam<SignalCase> {};

// A closed terminal (SIGHUP) ends the run as Ctrl+C and SIGTERM do: through Stop, with the
// recording closed, and with status 0.
TEST_P(LogToolSignal, StopsCleanlyAndClosesTheRecording) {
  Meters meters;
  meters.add(1, "metrix35:value=1.5");
  const std::string file = tempFile(std::string(GetParam().name) + ".CMM");
  std::vector<std::string> args = {"log", "--rate", "250", "--record", file, "--lang", "de"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  ASSERT_TRUE(log.waitFor("2 s, ")) << log.output();
  log.signal(GetParam().signal);
  ASSERT_EQ(log.finish(), 0) << log.output();
  EXPECT_NE(log.output().find("status 0: Ende der Messung"), std::string::npos) << log.output();
  EXPECT_NE(log.output().find("status 2: Kein File vorhanden"), std::string::npos);
  const std::string recorded = fileContent(file);
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back(), '\n');
  EXPECT_NE(recorded.find(" 1 1,5000e+000    V\n"), std::string::npos) << recorded;
  std::remove(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Signals, LogToolSignal,
                         ::testing::Values(SignalCase{"Sigterm", SIGTERM},
                                           SignalCase{"Sighup", SIGHUP},
                                           SignalCase{"Sigint", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// `log … | head -3`: the reader of standard output goes away after three lines, before the first
// sample. The measurement and its recording go on to the end; only the printing stops.
TEST(LogToolEnd, AClosedStandardOutputEndsTheProgressLinesNotTheMeasurement) {
  Meters meters;
  meters.add(1, "metrix35:value=1.5");
  const std::string file = tempFile("closed-stdout.CMM");
  std::vector<std::string> args = {"log",       "--rate", "250",    "--record", file,
                                   "--samples", "6",      "--lang", "en"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  ASSERT_TRUE(log.waitFor("COM3 ")) << log.output();
  log.closeOutput();
  EXPECT_EQ(log.finish(), 0);
  const std::string recorded = fileContent(file);
  EXPECT_EQ(countLines(recorded, "M "), 6) << recorded;
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.back(), '\n');
  std::remove(file.c_str());
}

// Under systemd (Type=notify): READY once the measurement runs, the watchdog fed while it runs,
// STOPPING at the end, each a datagram on NOTIFY_SOCKET.
TEST(LogToolService, TellsTheServiceManagerReadyWatchdogAndStopping) {
#if !VQ_TEST_HAVE_SYSTEMD
  GTEST_SKIP() << "velquor-tool is built without libsystemd";
#endif
  const std::string socketPath = tempFile("notify.sock");
  std::remove(socketPath.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  Meters meters;
  meters.add(1, "metrix35:value=1.5");
  std::vector<std::string> args = {"log", "--rate", "250", "--samples", "8", "--lang", "en"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args, RLIM_INFINITY, {"NOTIFY_SOCKET=" + socketPath, "WATCHDOG_USEC=400000"});
  EXPECT_EQ(log.finish(), 0) << log.output();
  std::vector<std::string> said;
  char buf[512];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
    said.emplace_back(buf, static_cast<std::size_t>(n));
  ::close(fd);
  std::remove(socketPath.c_str());
  ASSERT_GE(said.size(), 3u) << log.output();
  EXPECT_EQ(said.front().rfind("READY=1\nSTATUS=measuring", 0), 0u) << said.front();
  EXPECT_EQ(said.back(), "STOPPING=1");
  // Two seconds of measuring at a feed every 200 ms.
  EXPECT_GE(std::count(said.begin(), said.end(), "WATCHDOG=1"), 3) << said.size();
}

// journald takes a line's priority from a "<N>" before it. Where stdout and stderr are the
// journal's (JOURNAL_STREAM names their device and inode) errors are marked 3, the reported
// message boxes 4 and the rest 6; anywhere else the lines are as ever.
TEST(LogToolService, MarksErrorsAndWarningsForTheJournalOnlyOnItsStream) {
  const std::string file = tempFile("journal.out");
  std::ofstream(file).close();
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  const std::string stream =
      "JOURNAL_STREAM=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  const std::vector<std::string> args = {"log",     "--port",     "1=/nonexistent/velquor-meter",
                                         "--meter", "1=metrix35", "--lang",
                                         "en",      "--samples",  "1"};
  for (const bool journal : {true, false}) {
    SCOPED_TRACE(journal ? "to the journal" : "to a file");
    // ">" truncates the same file, so its inode stays the one named.
    const testing::ToolRun run =
        testing::runTool(args, ">" + testing::shellQuote(file) + " 2>&1", journal ? stream : "");
    EXPECT_EQ(run.status, 1);
    const std::string out = fileContent(file);
    const std::string error = "velquor-tool log: the measurement did not start\n";
    const std::string box = "message: Port 1 / No Creation of Port";
    const std::string meters = "COM1 /nonexistent/velquor-meter: metrix35\n";
    EXPECT_NE(out.find(journal ? "\n<3>" + error : "\n" + error), std::string::npos) << out;
    EXPECT_NE(out.find(journal ? "\n<4>" + box : "\n" + box), std::string::npos) << out;
    EXPECT_EQ(out.rfind(journal ? "<6>" + meters : meters, 0), 0u) << out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_EQ(line.size() > 3 && line[0] == '<' && line[2] == '>', journal) << line;
  }
  std::remove(file.c_str());
}

// An adapter pulled during the run: its error is said once, not at every poll.
TEST(LogToolUnplug, ARecurringErrorIsSaidOnce) {
  Meters meters;
  meters.add(1, "metrix35:value=1.5,vanish_after=4");
  std::vector<std::string> args = {"log", "--rate", "250", "--seconds", "3", "--lang", "en"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  log.finish();
  std::vector<std::string> messages;
  std::istringstream in(log.output());
  for (std::string line; std::getline(in, line);)
    if (line.rfind("message: ", 0) == 0) messages.push_back(line);
  ASSERT_FALSE(messages.empty()) << log.output();
  for (std::size_t i = 1; i < messages.size(); ++i)
    EXPECT_NE(messages[i], messages[i - 1]) << log.output();
}

// A run stopped for three seconds (SIGSTOP) counts them: its progress follows the clock.
TEST(LogToolProgress, CountsTheSecondsOfTheClockAfterAStop) {
  Meters meters;
  meters.add(1, "metrix35:value=1.5");
  std::vector<std::string> args = {"log", "--rate", "250", "--lang", "en"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  ASSERT_TRUE(log.waitFor("1 s, ")) << log.output();
  log.signal(SIGSTOP);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  log.signal(SIGCONT);
  // Before, the next lines said "2 s", "3 s": the ticks, not the time.
  EXPECT_TRUE(log.waitFor("\n5 s, ", 5)) << log.output();
  EXPECT_EQ(log.output().find("\n2 s, "), std::string::npos) << log.output();
  log.signal(SIGTERM);
  EXPECT_EQ(log.finish(), 0) << log.output();
}

struct LossCase {
  const char* name;
  rlim_t fileSizeLimit;
  int samplesRecorded;
  const char* report;
  bool keepSigxfsz = false;  // the limit's signal as the shell leaves it: it must not kill the run
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class LogToolRecordingLoss : public ::testing::TestWithParam<LossCase> {};

// A disk that is full from the start, or fills during the run: the run ends with status 1 and
// says how many lines were lost; what the file holds is whole lines only.
TEST_P(LogToolRecordingLoss, EndsWithStatusOneAndCountsTheLostLines) {
  const LossCase& c = GetParam();
  Meters meters;
  meters.add(1, "metrix35:value=1.5");
  const std::string file = tempFile(std::string(c.name) + ".CMM");
  std::vector<std::string> args = {"log",       "--rate", "250",    "--record", file,
                                   "--samples", "8",      "--lang", "en"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args, c.fileSizeLimit, {}, c.keepSigxfsz);
  EXPECT_EQ(log.finish(), 1) << log.output();
  EXPECT_NE(log.output().find("message: Write error [OK]"), std::string::npos) << log.output();
  EXPECT_NE(log.output().find(std::string("velquor-tool log: recording ") + file + ": " + c.report),
            std::string::npos)
      << log.output();
  const std::string recorded = fileContent(file);
  EXPECT_EQ(countLines(recorded, "M "), c.samplesRecorded) << recorded;
  if (!recorded.empty()) {
    EXPECT_EQ(recorded.back(), '\n') << recorded;
  }
  std::remove(file.c_str());
}

// The U, C and K lines take 28 + 6 + 70 bytes and each M line 44: 200 bytes hold two samples.
INSTANTIATE_TEST_SUITE_P(Disks, LogToolRecordingLoss,
                         ::testing::Values(LossCase{"FullFromTheStart", 0, 0,
                                                    "8 of 8 sample lines lost, 3 other lines lost"},
                                           LossCase{"FillsDuringTheRun", 200, 2,
                                                    "6 of 8 sample lines lost\n"},
                                           LossCase{"FileSizeLimitWithItsSignal", 200, 2,
                                                    "6 of 8 sample lines lost\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An existing file is never replaced without --overwrite (nor through a symbolic link at all).
TEST(LogToolRecording, AnExistingFileIsKeptUnlessOverwriteIsGiven) {
  const std::string file = tempFile("existing.CMM");
  {
    std::ofstream out(file);
    out << "measured yesterday\n";
  }
  ToolProcess refused({"log", "--record", file, "--samples", "1", "--lang", "en"});
  EXPECT_EQ(refused.finish(), 1) << refused.output();
  EXPECT_NE(refused.output().find("status 0: " + file + ": File exists"), std::string::npos)
      << refused.output();
  EXPECT_NE(refused.output().find(file + " exists; --overwrite replaces it"), std::string::npos)
      << refused.output();
  EXPECT_EQ(fileContent(file), "measured yesterday\n");

  const std::string link = tempFile("planted.CMM");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  ToolProcess throughLink({"log", "--record", link, "--overwrite", "--samples", "1"});
  EXPECT_EQ(throughLink.finish(), 1) << throughLink.output();
  EXPECT_NE(throughLink.output().find("is a symbolic link"), std::string::npos)
      << throughLink.output();
  EXPECT_EQ(fileContent(file), "measured yesterday\n");
  std::remove(link.c_str());

  Meters meters;
  meters.add(1, "metrix35:value=1.5");
  std::vector<std::string> args = {"log", "--record", file, "--overwrite", "--samples", "2"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess replaced(args);
  EXPECT_EQ(replaced.finish(), 0) << replaced.output();
  const std::string recorded = fileContent(file);
  EXPECT_EQ(recorded.rfind("U ", 0), 0u) << recorded;
  EXPECT_EQ(countLines(recorded, "M "), 2) << recorded;
  std::remove(file.c_str());
}

TEST(LogToolEnd, SecondsLimitEndsTheRun) {
  Meters meters;
  meters.add(2, "gdm705:value=2.0,interval_ms=0");
  std::vector<std::string> args = {"log", "--seconds", "3"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  ASSERT_EQ(log.finish(), 0) << log.output();
  EXPECT_NE(log.output().find("3 s, "), std::string::npos) << log.output();
  EXPECT_EQ(log.output().find("4 s, "), std::string::npos) << log.output();
}

TEST(LogToolEnd, AStartThatFailsEndsWithStatusOne) {
  ToolProcess log({"log", "--port", "1=/nonexistent/velquor-meter", "--meter", "1=metrix35",
                   "--lang", "en", "--samples", "1"});
  EXPECT_EQ(log.finish(), 1) << log.output();
  EXPECT_NE(log.output().find("message: Port 1 / No Creation of Port / Error number : 2"),
            std::string::npos)
      << log.output();
  EXPECT_NE(log.output().find("status 0: Error detected abort"), std::string::npos);
}

TEST(LogToolEnd, SilentMeterIsCancelledAtTheLineCheck) {
  Meters meters;
  meters.add(3, "metrix375:value=1.0");
  meters.sims[0]->setSilent(true);
  std::vector<std::string> args = {"log", "--lang", "en", "--samples", "1"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  EXPECT_EQ(log.finish(), 1) << log.output();
  EXPECT_NE(log.output().find("message: Port 3 / No Input from DMM / Connection Problem / "
                              "Error Nr : 0 [Cancel]"),
            std::string::npos)
      << log.output();
}

TEST(LogToolEnd, WithoutAnyMeterThereIsNothingToStart) {
  ToolProcess log({"log", "--samples", "1"});
  EXPECT_EQ(log.finish(), 1) << log.output();
  EXPECT_NE(log.output().find("no graph is defined"), std::string::npos) << log.output();
}

TEST(LogToolEnd, BadArgumentsAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"log", "--rate", "300"},
      {"log", "--meter", "5=metrix35"},
      {"log", "--meter", "1=fluke"},
      {"log", "--lang", "fr"},
      {"log", "--samples", "0"},
      {"log", "--port", "7=/dev/ttyS0"},
      {"log", "--frobnicate"},
      {"log", "--record"},
      {"log", "--overwrite"},
      {"log", "--scpi", "5:function=vdc"},
      {"log", "--scpi", "1:function=ohm"},
  };
  for (const auto& args : bad) {
    ToolProcess log(args);
    EXPECT_EQ(log.finish(), 2) << args[1] << ": " << log.output();
    EXPECT_NE(log.output().find("usage: velquor-tool log"), std::string::npos) << log.output();
  }
}

// A SCPI meter on a loopback port beside a serial meter: its identity is named, its readings are
// recorded under its own type and play back in base units.
TEST(LogToolScpi, RecordsALanMeterBesideASerialOne) {
  ScpiSimOptions o;
  std::string error;
  ASSERT_TRUE(
      parseScpiSimOptions("scpi:function=vdc,value=0.25,idn=Acme/DMM 6500/42/1.2", o, error));
  ScpiSimulator instrument(o);
  ASSERT_TRUE(instrument.start(error)) << error;
  Meters meters;
  meters.add(2, "metrix35:value=1.5");
  const std::string file = tempFile("scpi.CMM");
  std::vector<std::string> args = {"log",
                                   "--port",
                                   "1=" + instrument.path(),
                                   "--meter",
                                   "1=scpi",
                                   "--scpi",
                                   "1:function=idc,range=1,nplc=1",
                                   "--record",
                                   file,
                                   "--samples",
                                   "4",
                                   "--lang",
                                   "en"};
  args.insert(args.end(), meters.args.begin(), meters.args.end());
  ToolProcess log(args);
  ASSERT_EQ(log.finish(), 0) << log.output();
  EXPECT_NE(log.output().find("COM1 " + instrument.path() + ": scpi\n"), std::string::npos)
      << log.output();
  EXPECT_NE(log.output().find("COM1 Instrument: Acme,DMM 6500,42,1.2\n"), std::string::npos)
      << log.output();
  const std::string recorded = fileContent(file);
  EXPECT_NE(recorded.find("C 1 6\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("C 2 1\n"), std::string::npos) << recorded;

  ToolProcess play({"play", file});
  ASSERT_EQ(play.finish(), 0) << play.output();
  const auto samples = playedSamples(play.output());
  ASSERT_GE(samples.size(), 3u) << play.output();
  for (const auto& values : samples) {
    ASSERT_EQ(values.size(), 2u) << play.output();
    EXPECT_DOUBLE_EQ(values[0].second, 0.25) << play.output();
  }
  std::remove(file.c_str());
}

// A meter that reads 1 V throughout: a limit below it is crossed at the first sample and never
// left, one above it never crossed. Each crossing is printed and goes to the event log beside the
// recording; a run with a crossing ends with exit status 3.
TEST(LogToolLimits, ACrossedLimitIsLoggedBesideTheRecordingAndEndsWithStatusThree) {
  struct Case {
    std::vector<std::string> limits;
    int status;
    std::string events;  // after the header
  };
  const Case cases[] = {
      {{"G1>0.5", "G1<-5"}, 3, ",1,>0.5,1,crossed\n"},
      {{"G1>5"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limits.front());
    Meters meters;
    meters.add(1, "metrix35:value=1.0");
    const std::string file = tempFile("limits.CMM");
    std::vector<std::string> args = {"log", "--rate", "250", "--samples", "4", "--record", file};
    for (const std::string& l : c.limits) args.insert(args.end(), {"--limit", l});
    args.insert(args.end(), meters.args.begin(), meters.args.end());
    ToolProcess log(args);
    EXPECT_EQ(log.finish(), c.status) << log.output();
    const std::string events = fileContent(file + ".events");
    ASSERT_EQ(events.rfind("time,graph,limit,value,event\n", 0), 0u) << events;
    const std::string lines = events.substr(std::strlen("time,graph,limit,value,event\n"));
    if (c.events.empty()) {
      EXPECT_EQ(lines, "");
      EXPECT_EQ(log.output().find("limit G1"), std::string::npos) << log.output();
    } else {
      // "2026-12-19T12:00:00.250" before the graph, one line only.
      ASSERT_EQ(lines.size(), 23 + c.events.size()) << lines;
      EXPECT_EQ(lines.substr(23), c.events);
      EXPECT_EQ(lines[10], 'T');
      EXPECT_NE(log.output().find("limit G1>0.5 crossed: 1\n"), std::string::npos) << log.output();
      EXPECT_NE(log.output().find("a limit was crossed (exit status 3)"), std::string::npos);
    }
    // The recording itself has no trace of the limits.
    EXPECT_EQ(fileContent(file).find("limit"), std::string::npos);
    std::remove(file.c_str());
    std::remove((file + ".events").c_str());
  }
}

TEST(LogToolLimits, ALimitThatCannotBeReadIsRefused) {
  for (const char* bad : {"G9>1", "1>2", "G1=3", "G1>x"}) {
    ToolProcess log({"log", "--limit", bad, "--meter", "1=metrix35"});
    EXPECT_EQ(log.finish(), 2) << bad;
    EXPECT_NE(log.output().find("--limit needs Gn<VALUE or Gn>VALUE"), std::string::npos)
        << log.output();
  }
}

}  // namespace
}  // namespace vq
