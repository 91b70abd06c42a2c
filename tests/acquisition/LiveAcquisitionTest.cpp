// End to end: Start, the readers, the poll timer, the monitor and the evaluation against simulated
// meters on pseudo-terminals, with the recording written to a real file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/acquisition/LiveFixture.h"

namespace vq {
namespace {

using acqtest::LiveFixture;
using acqtest::readingOfFrame;
using acqtest::simOptions;

// The M lines of a recording: per line the (port number, value) pairs in port order.
std::vector<std::vector<std::pair<int, double>>> sampleLines(const std::string& file) {
  std::vector<std::vector<std::pair<int, double>>> lines;
  std::istringstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("M ", 0) != 0) continue;
    // "M mm/dd/yy hh:mm:ss mmm" then " %1d %8.4e %4s" per valid port.
    std::istringstream fields(line.substr(23));
    std::vector<std::pair<int, double>> values;
    int port;
    double value;
    std::string unit;
    while (fields >> port >> value >> unit) values.emplace_back(port, value);
    lines.push_back(values);
  }
  return lines;
}

int countLines(const std::string& file, char type) {
  int n = 0;
  std::istringstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] == type) ++n;
  return n;
}

struct MeterCase {
  const char* name;
  const char* options;
  int32_t rateMs;
};

void PrintTo(const MeterCase& c, std::ostream* os) { *os << c.name; }

class EveryMeterType : public LiveFixture, public ::testing::WithParamInterface<MeterCase> {};

TEST_P(EveryMeterType, ValuesReachTheRingAndTheRecording) {
  const MeterCase& c = GetParam();
  const int port = 1;
  SimulatedMeter& sim = addMeter(port, c.options);
  const Reading expected = readingOfFrame(sim.options(), 1);
  ASSERT_TRUE(expected.valid);
  rate = c.rateMs;
  const std::string file = dir.file("run.CMM");
  std::string error;
  ASSERT_TRUE(recorder.open(file, error)) << error;

  ASSERT_EQ(session.start(), StartResult::Running) << ui.statusText(0);
  ASSERT_TRUE(runUntil([&] { return sampleCount() >= 4; }));
  EXPECT_TRUE(session.stop());

  for (const SampleRecord& s : samples()) {
    EXPECT_TRUE(s.portValid[port]);
    EXPECT_FLOAT_EQ(s.portValue[port], expected.value());
    EXPECT_TRUE(s.graphValid[0]);
    EXPECT_FALSE(s.portValid[0]);
  }
  const std::string recorded = acqtest::readFile(file);
  EXPECT_EQ(countLines(recorded, 'U'), 1);
  EXPECT_EQ(countLines(recorded, 'C'), 1);
  const auto lines = sampleLines(recorded);
  // The first sample may be taken out of the ring again when the port's unit is first seen.
  EXPECT_GE(lines.size(), 4u);
  for (const auto& values : lines) {
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].first, port + 1);
    EXPECT_NEAR(values[0].second, expected.value(), std::fabs(expected.value()) * 1e-4);
  }
  EXPECT_EQ(windows.count<platform::msg::StatusBox>(), 0);
  EXPECT_EQ(windows.count<platform::msg::OutputError>(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Live, EveryMeterType,
    ::testing::Values(MeterCase{"Metrix35At250", "metrix35:value=1.234", 250},
                      MeterCase{"Metrix35At1000", "metrix35:value=-0.567", 1000},
                      MeterCase{"Metrix375At250", "metrix375:value=2.345", 250},
                      MeterCase{"Metrix375At1000", "metrix375:value=12.5", 1000},
                      MeterCase{"Metrix45At500", "metrix45:value=1.2345", 500},
                      MeterCase{"Metrix45At1000", "metrix45:value=-9.8765", 1000},
                      MeterCase{"Vc506At250", "vc506:value=3.21", 250},
                      MeterCase{"Vc506At1000", "vc506:value=0.0421", 1000},
                      MeterCase{"Gdm705At250", "gdm705:value=4.321", 250},
                      MeterCase{"Gdm705At2000", "gdm705:value=-1.5", 2000}),
    [](const ::testing::TestParamInfo<MeterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vq
