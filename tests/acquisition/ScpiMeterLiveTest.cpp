// A SCPI bench meter read by the real readers beside a serial meter, from the simulator on a
// loopback TCP port and on a pseudo-terminal: Start's identity and configuration, its readings in
// base units, and its faults (a dropped or refused connection, garbage, the error queue, silence)
// shown in the system's texts while the serial meter goes on.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "sim/ScpiSimulator.h"
#include "tests/acquisition/LiveFixture.h"

namespace vq {
namespace {

using acqtest::LiveFixture;
using acqtest::scaledMs;

struct ScpiMeterLive : LiveFixture {
  // A SCPI meter on `port` with the simulator's `options` (its pauses scaled like the fixture's
  // time) and the port's `settings`.
  ScpiSimulator& addScpi(int port, const std::string& options, const std::string& settings = {}) {
    ScpiSimOptions o;
    std::string error;
    EXPECT_TRUE(parseScpiSimOptions(options, o, error)) << error;
    o.delayMs = o.delayMs > 0 ? scaledMs(o.delayMs) : 0;
    o.slowMs = o.slowMs > 0 ? scaledMs(o.slowMs) : 0;
    scpiSim = std::make_unique<ScpiSimulator>(o);
    EXPECT_TRUE(scpiSim->start(error)) << error;
    paths.setPath(port, scpiSim->path());
    scpi::PortSettings all = acquisition.scpiSettings();
    EXPECT_TRUE(scpi::parseSettings(settings, all[port], error)) << error;
    acquisition.setScpiSettings(all);
    types[port] = meter::Scpi;
    applyMeterTypes(tables, views, types);
    return *scpiSim;
  }
  void addSerial(int port, const std::string& options) {
    addMeter(port, options);
    types[port] = sims[port]->options().meterType;
    applyMeterTypes(tables, views, types);
  }
  int validSamples(int port) const {
    int n = 0;
    for (const SampleRecord& s : samples()) n += s.portValid[port];
    return n;
  }
  // The chart view's message boxes that hold `part`.
  int boxesWith(const std::string& part) const {
    int n = 0;
    for (const std::string& t : windows.texts<platform::msg::StatusBox>())
      n += t.find(part) != std::string::npos;
    return n;
  }

  std::array<int, kPortCount> types{};
  std::unique_ptr<ScpiSimulator> scpiSim;
};

TEST_F(ScpiMeterLive, ReadsInBaseUnitsBesideASerialMeterOverTcpAndOverAPty) {
  for (const char* on : {"tcp", "pty"}) {
    SCOPED_TRACE(on);
    addScpi(0, std::string("scpi:function=idc,value=-0.0123456,on=") + on, "function=idc,nplc=10");
    addSerial(1, "metrix35:value=1.25,fast=1");
    tables.ring.reset(rate, platform::systemClock().now());

    ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
    EXPECT_EQ(acquisition.identity(0), "Velquor,Simulated DMM,SIM0001,1.0");
    ASSERT_TRUE(runUntil([&] { return validSamples(0) >= 3; }));
    const SampleRecord last = samples().back();
    EXPECT_FLOAT_EQ(last.portValue[0], -0.0123456f);
    EXPECT_TRUE(last.portValid[1]);
    EXPECT_EQ(tables.ports[0].unitCode[0], 'A');
    EXPECT_TRUE(session.stop());
    // Every reading was asked for once: no cycle queued a second query.
    EXPECT_LE(scpiSim->readings(), static_cast<uint64_t>(sampleCount()) + 2);
    EXPECT_EQ(ui.messageBoxes().size(), 0u);
    ui.clearRecords();
  }
}

TEST_F(ScpiMeterLive, ALostOrRefusedConnectionIsOpenedAgainAtTheNextTick) {
  addScpi(0, "scpi:value=2.5,drop=4");
  addSerial(1, "metrix35:value=1.25,fast=1");
  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  // The instrument closes the connection at its 4th reading; the reader connects anew and
  // passes Start's exchange again.
  ASSERT_TRUE(runUntil([&] { return scpiSim->connections() >= 2 && validSamples(0) >= 6; }, 30));
  EXPECT_FLOAT_EQ(samples().back().portValue[0], 2.5f);

  // Switched off: refused at every tick, while the serial meter goes on; back on the same port,
  // it is read again in the same run.
  const std::string path = scpiSim->path();
  const uint16_t port = static_cast<uint16_t>(std::stoi(path.substr(path.rfind(':') + 1)));
  scpiSim.reset();
  const int before = sampleCount();
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= before + 4; }, 30));
  EXPECT_FALSE(samples().back().portValid[0]);
  EXPECT_TRUE(samples().back().portValid[1]);
  ScpiSimOptions o;
  std::string error;
  ASSERT_TRUE(parseScpiSimOptions("scpi:value=3.5,port=" + std::to_string(port), o, error));
  scpiSim = std::make_unique<ScpiSimulator>(o);
  ASSERT_TRUE(scpiSim->start(error)) << error;
  ASSERT_TRUE(runUntil([&] { return samples().back().portValid[0]; }, 30));
  EXPECT_FLOAT_EQ(samples().back().portValue[0], 3.5f);
  EXPECT_TRUE(session.stop());
}

TEST_F(ScpiMeterLive, WhatTheInstrumentGetsWrongIsShownOnceWithItsPort) {
  struct Case {
    const char* sim;
    const char* settings;
    const char* startBox;  // the message box of Start, or ""
    const char* runBox;    // the status box of the run, or ""
  } cases[] = {
      {"scpi:value=1", "start=FOO:BAR", "Port 1\nThe instrument reports: -113,\"Undefined header\"",
       ""},
      {"scpi:value=1,garbage=2", "", "", "Port 1\nThe instrument's answer is no number: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sim);
    windows.chart.clear();
    tables.ring.reset(rate, platform::systemClock().now());
    addScpi(0, c.sim, c.settings);
    addSerial(1, "metrix35:value=1.25,fast=1");
    ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
    ASSERT_TRUE(runUntil([&] { return validSamples(0) >= 6; }, 30));
    EXPECT_TRUE(session.stop());
    if (*c.startBox) {
      ASSERT_EQ(ui.messageBoxes().size(), 1u);
      EXPECT_EQ(ui.messageBoxes()[0].text, c.startBox);
    } else {
      EXPECT_EQ(ui.messageBoxes().size(), 0u);
    }
    EXPECT_EQ(boxesWith("Port 1\n"), *c.runBox ? 1 : 0);
    if (*c.runBox) {
      EXPECT_EQ(boxesWith(c.runBox), 1);
    }
    ui.clearRecords();
  }
}

TEST_F(ScpiMeterLive, AnInstrumentThatStopsAnsweringIsASilentPort) {
  addScpi(0, "scpi:value=1,silent=3");
  addSerial(1, "metrix35:value=1.25,fast=1");
  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  ASSERT_TRUE(runUntil([&] { return boxesWith("Inputerror\nPort : 1") >= 1; }, 30));
  const int before = sampleCount();
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= before + 3; }, 30));
  EXPECT_FALSE(samples().back().portValid[0]);
  EXPECT_TRUE(samples().back().portValid[1]);
  EXPECT_TRUE(session.stop());
}

TEST_F(ScpiMeterLive, AnInstrumentThatNeverAnswersFailsStartWithNoInput) {
  addScpi(0, "scpi:value=1,silent=0,delay=20000");
  ui.queueAnswer(platform::Answer::Cancel);
  EXPECT_EQ(session.start(), StartResult::Failed);
  ASSERT_EQ(ui.messageBoxes().size(), 1u);
  EXPECT_EQ(ui.messageBoxes()[0].text.rfind("Port 1\nNo Input from DMM", 0), 0u)
      << ui.messageBoxes()[0].text;
}

// The fault matrix's rows for a SCPI port at the fastest rate beside three serial meters: the
// serial meters go on whatever the instrument does, and every reading of the SCPI port is one
// the instrument took, each once and in order (its ramp rises by 0.001 a reading), so that no
// late, doubled or garbled answer stands for a cycle.
struct FaultRow {
  const char* name;
  const char* fault;  // the simulator's fault keys
  bool silentAtEnd;
};

struct ScpiFaultMatrix : ScpiMeterLive, ::testing::WithParamInterface<FaultRow> {};

TEST_P(ScpiFaultMatrix, AtTheFastestRateBesideThreeSerialMetersTheRulesHold) {
  const FaultRow& c = GetParam();
  rate = 250;
  tables.ring.reset(rate, platform::systemClock().now());
  addScpi(0, std::string("scpi:wave=ramp,value=1,amplitude=1000,period=1000000") + c.fault);
  addSerial(1, "metrix35:value=1.25,fast=1");
  addSerial(2, "vc506:value=0.5,fast=1");
  addSerial(3, "gdm705:value=2.5,interval_ms=0");
  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 16; }, 60)) << sampleCount();
  EXPECT_TRUE(session.stop());

  const std::vector<SampleRecord> all = samples();
  double last = 0;
  int valid = 0;
  for (const SampleRecord& s : all) {
    if (!s.portValid[0]) continue;
    ++valid;
    const double k = (s.portValue[0] - 1.0) / 0.001;
    EXPECT_NEAR(k, std::round(k), 1e-2) << s.portValue[0] << " was never sent";
    EXPECT_LT(std::round(k), static_cast<double>(scpiSim->readings()));
    EXPECT_GT(s.portValue[0], last) << "a reading stood for two cycles or came out of order";
    last = s.portValue[0];
  }
  EXPECT_GE(valid, 4);
  for (int port = 1; port < kPortCount; ++port) EXPECT_TRUE(all.back().portValid[port]) << port;
  EXPECT_EQ(all.back().portValid[0], !c.silentAtEnd);
}

INSTANTIATE_TEST_SUITE_P(Rows, ScpiFaultMatrix,
                         ::testing::Values(FaultRow{"Clean", "", false},
                                           FaultRow{"Dropped", ",drop=5", false},
                                           FaultRow{"Slow", ",slow=3,slowms=1000", false},
                                           FaultRow{"Garbage", ",garbage=3", false},
                                           FaultRow{"Silent", ",silent=6", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vq
