// Frame reading by meter type against a fake port: what each reader makes of shifted, padded,
// doubled and broken input.

#include <gtest/gtest.h>

#include <string>

#include "acquisition/FrameReader.h"
#include "platform/LineVariants.h"
#include "tests/acquisition/FakeSerialPort.h"

namespace vq {
namespace {

using acqtest::FakeSerialPort;

std::string text(const Frame& frame, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(frame.data()), n);
}

struct ReadCase {
  const char* name;
  int meterType;
  std::vector<std::string> chunks;  // what arrives, each chunk followed by a gap
  bool good;
  std::string frame;  // the leading bytes the frame must hold
  std::string left;   // what must still be waiting afterwards
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class FrameReaderCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FrameReaderCases, ReadsTheFrameAMeterSent) {
  const ReadCase& c = GetParam();
  FakeSerialPort port;
  platform::LineSettings settings = platform::lineSettingsFor(
      c.meterType == meter::Gdm705 ? platform::LineVariant::StartGdm705
                                   : platform::LineVariant::StartMetrixVc506);
  port.configure(settings);
  for (const std::string& chunk : c.chunks) port.feed(chunk);
  std::atomic<bool> stop{false};
  FrameReader reader;
  EXPECT_EQ(reader.read(c.meterType, port, stop), c.good);
  EXPECT_EQ(text(reader.frame(), c.frame.size()), c.frame);
  std::string left(port.bytesInInputQueue(), '\0');
  port.read(reinterpret_cast<uint8_t*>(left.data()), left.size());
  EXPECT_EQ(left, c.left);
}

std::string repeated(const std::string& s, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += s;
  return all;
}

const std::string kMetrix = "DC -1.234  V \r";  // 14 bytes
const std::string kMetrixBlank = "   1.5000 V  \r";
const std::string kVc = "DC  1.234  V\r";
const std::string kVcOld = "DC  9.876  V\r";
const std::string kGdmBody = "AA0012340V  DC  0001    ";  // 24 bytes
const std::string kGdm = std::string("\x02") + kGdmBody + "\x03";
const std::string kGdmOther = std::string("\x02") + "AA0099990V  DC  0001    " + "\x03";

INSTANTIATE_TEST_SUITE_P(
    Readers, FrameReaderCases,
    ::testing::Values(
        ReadCase{"MetrixWhole", meter::Metrix35, {kMetrix}, true, kMetrix, ""},
        // Two bytes of the previous frame's tail come first: shifted out one by one.
        ReadCase{"MetrixShifted", meter::Metrix375, {"\r " + kMetrix}, true, kMetrix, ""},
        // Noise with a letter in front, up to a CR: the frame after it is read, the next stays.
        ReadCase{"MetrixNoiseUpToACrIsDropped",
                 meter::Metrix35,
                 {"V\r" + kMetrix, kMetrix},
                 true,
                 kMetrix,
                 kMetrix},
        // A blank function code (a Metrix 4 1/2) begins below 0x40 and is a frame all the same.
        ReadCase{"MetrixBlankFunctionCode",
                 meter::Metrix45,
                 {kMetrixBlank + kMetrixBlank},
                 true,
                 kMetrixBlank,
                 kMetrixBlank},
        // Stray bytes before the frame, a letter among them, cost nothing.
        ReadCase{
            "MetrixStrayBytesBeforeTheFrame", meter::Metrix35, {"X" + kMetrix}, true, kMetrix, ""},
        ReadCase{"MetrixStrayBytesWithACrBeforeTheFrame",
                 meter::Metrix45,
                 {"\rX" + kMetrixBlank, kMetrix},
                 true,
                 kMetrixBlank,
                 kMetrix},
        // A frame cut short at its start ends with a CR too soon: it is lost, nothing else.
        ReadCase{"MetrixFrameCutAtItsStart",
                 meter::Metrix35,
                 {kMetrix.substr(3), kMetrix},
                 true,
                 kMetrix,
                 ""},
        ReadCase{"MetrixShiftedThenSilent",
                 meter::Metrix45,
                 {" 1" + kMetrix.substr(0, 12)},
                 false,
                 "",
                 ""},
        ReadCase{"MetrixShort",
                 meter::Metrix35,
                 {kMetrix.substr(0, 9)},
                 false,
                 kMetrix.substr(0, 9),
                 ""},
        ReadCase{"Vc506Line", meter::Vc506, {kVc}, true, kVc, ""},
        ReadCase{"Vc506LeadingControlBytes",
                 meter::Vc506,
                 {std::string("\0\x01", 2) + kVc},
                 true,
                 kVc,
                 ""},
        // Dropping stops while no more than five bytes would remain.
        ReadCase{"Vc506ShortLineKeepsControlBytes",
                 meter::Vc506,
                 {std::string("\x01\x02", 2) + "1.2\r"},
                 true,
                 std::string("\x02") + "1.2\r",
                 ""},
        ReadCase{"Vc506WithoutCr", meter::Vc506, {"DC  1.2"}, false, "DC  1.2", ""},
        // A backlog of older lines, or of line noise, gives the newest line.
        ReadCase{"Vc506BacklogGivesTheNewestLine",
                 meter::Vc506,
                 {"12  V\r" + kVcOld + kVcOld + kVc},
                 true,
                 kVc + std::string(1, '\0'),
                 ""},
        ReadCase{"Vc506AfterAFloodOfNoise",
                 meter::Vc506,
                 {std::string(70000, '\x01') + kVc},
                 true,
                 kVc,
                 ""},
        ReadCase{"Gdm705Frame", meter::Gdm705, {kGdm}, true, kGdmBody, ""},
        ReadCase{"Gdm705TwoFramesGiveTheLater",
                 meter::Gdm705,
                 {kGdm + kGdmOther},
                 true,
                 kGdmOther.substr(1, 24),
                 ""},
        ReadCase{
            "Gdm705TailBeforeAFrame", meter::Gdm705, {"0001    \x03" + kGdm}, true, kGdmBody, ""},
        // An ETX without its STX: the reader skips through the next ETX.
        ReadCase{"Gdm705BrokenFrameResyncs",
                 meter::Gdm705,
                 {kGdmBody + "\x03", "xx\x03" + kGdm},
                 false,
                 "",
                 kGdm},
        // The meter streams between polls: at slow rates far more than one read's worth waits,
        // and the reading is the newest frame, also when a frame is still coming in.
        ReadCase{"Gdm705BacklogGivesTheNewestFrame",
                 meter::Gdm705,
                 {repeated(kGdm, 100) + kGdmOther},
                 true,
                 kGdmOther.substr(1, 24),
                 ""},
        ReadCase{"Gdm705FullQueueGivesTheNewestFrame",
                 meter::Gdm705,
                 {repeated(kGdm, 2520) + kGdmOther +
                  "\x02"
                  "AA00"},
                 true,
                 kGdmOther.substr(1, 24),
                 ""},
        ReadCase{"Gdm705TooShort",
                 meter::Gdm705,
                 {"\x02"
                  "AA00\x03"},
                 false,
                 "",
                 ""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A meter that stops answering must not go on showing its last value.
TEST(FrameReaderTest, AFailedReadKeepsNothingOfTheFrameBefore) {
  for (int type : {meter::Metrix35, meter::Vc506, meter::Gdm705}) {
    FakeSerialPort port;
    port.configure(platform::lineSettingsFor(type == meter::Gdm705
                                                 ? platform::LineVariant::StartGdm705
                                                 : platform::LineVariant::StartMetrixVc506));
    port.feed(type == meter::Gdm705 ? kGdm : type == meter::Vc506 ? kVc : kMetrix);
    std::atomic<bool> stop{false};
    FrameReader reader;
    ASSERT_TRUE(reader.read(type, port, stop)) << type;
    if (type == meter::Gdm705) port.feed("\x03");  // an ETX, but no frame before it
    EXPECT_FALSE(reader.read(type, port, stop)) << type;
    EXPECT_EQ(reader.frame(), Frame{}) << type;
  }
}

TEST(FrameReaderTest, MetrixReadCutShortByStopIsNotRealigned) {
  FakeSerialPort port;
  port.feed(" 1");
  std::atomic<bool> stop{true};
  FrameReader reader;
  EXPECT_FALSE(reader.read(meter::Metrix35, port, stop));
  EXPECT_EQ(text(reader.frame(), 2), " 1");
}

TEST(FrameReaderTest, EventCharacterReadersStopBeforeReading) {
  for (int type : {meter::Vc506, meter::Gdm705}) {
    FakeSerialPort port;
    port.configure(platform::lineSettingsFor(type == meter::Gdm705
                                                 ? platform::LineVariant::StartGdm705
                                                 : platform::LineVariant::StartMetrixVc506));
    port.feed(type == meter::Gdm705 ? kGdm : kVc);
    std::atomic<bool> stop{true};
    FrameReader reader;
    EXPECT_FALSE(reader.read(type, port, stop)) << type;
    EXPECT_GT(port.bytesInInputQueue(), 0u) << type;
  }
}

}  // namespace
}  // namespace vq
