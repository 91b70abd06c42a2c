/*
 * Checks the two parsers behind the simulator's command line. parseSimOptions() reads the text for
 * one serial meter, and parseSimCommandLine() reads the list of --meter and --link arguments and
 * attaches each link to a meter. For both, accepted input is checked field by field, while refused
 * input runs through a table that pairs it with a part of the error it must produce.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/SimCommandLine.h"
#include "sim/SimOptions.h"

namespace vq {
namespace {

TEST(SimOptionsTest, ParsesTypesAndKeys) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(
      parseSimOptions("gdm705:function=ac,unit=A,prefix=K,decimals=2,wave=sine,value=-1.5,"
                      "amplitude=2e-3,period=7,seed=9,status=GA,screen_every=3,"
                      "screen=checker,interval_ms=100,fast=1",
                      o, error))
      << error;
  EXPECT_EQ(o.meterType, 5);
  EXPECT_EQ(o.functionName(), "AC");
  EXPECT_EQ(o.unitName(), "A");
  // The prefix was given as a capital K and is stored in lower case.
  EXPECT_EQ(o.prefix, 'k');
  EXPECT_EQ(o.decimals, 2);
  EXPECT_EQ(o.wave.shape, WaveShape::Sine);
  EXPECT_DOUBLE_EQ(o.wave.offset, -1.5);
  EXPECT_DOUBLE_EQ(o.wave.amplitude, 2e-3);
  EXPECT_EQ(o.wave.period, 7);
  EXPECT_EQ(o.status0, 'G');
  EXPECT_EQ(o.screenEvery, 3);
  EXPECT_EQ(o.screen, ScreenPattern::Checker);
  EXPECT_EQ(o.gdmIntervalMs(), 100);
  EXPECT_TRUE(o.fast);

  // The same o is parsed into again on purpose. It held AC and A from the text before, and now
  // shows DC and V, so a successful parse starts from the defaults and not from the earlier
  // values.
  ASSERT_TRUE(parseSimOptions("3", o, error)) << error;
  EXPECT_EQ(o.meterType, 3);
  EXPECT_EQ(o.functionName(), "DC");
  EXPECT_EQ(o.unitName(), "V");

  // A logic pattern alone chooses the logic function.
  ASSERT_TRUE(parseSimOptions("metrix375:logic=LHM,garbage=3,garbage_byte=0x7f,shift=-2", o, error))
      << error;
  EXPECT_TRUE(o.isLogic());
  EXPECT_EQ(o.garbageByte, 0x7F);
  EXPECT_EQ(o.shift, -2);

  ASSERT_TRUE(parseSimOptions("vc506:function=RES,nul=1", o, error)) << error;
  // No unit was given; it follows from the function RES.
  EXPECT_EQ(o.unitName(), "Ohm");
  EXPECT_TRUE(o.leadingNul);
}

TEST(SimOptionsTest, BadTextsNameWhatIsWrongAndLeaveTheOptionsAlone) {
  struct Row {
    const char* text;
    // Matched as a substring, so the rest of the message may change without breaking the row.
    const char* errorPart;
  };
  // Several rows sit just outside a limit: period=0 is one below the smallest period, and
  // garbage_byte=256 one above the largest byte. Others are well formed but do not suit the meter
  // or the function, such as nul on a GDM 705 or acdc with OH.
  const Row rows[] = {
      {"metrix3", "unknown meter type \"metrix3\""},
      {"6:value=1", "unknown meter type \"6\""},
      {"metrix35:colour=red", "unknown option \"colour\""},
      {"metrix35:value", "\"value\" needs the form key=value"},
      {"metrix35:value=1,,period=2", "empty option"},
      {"metrix35:value=1,value=2", "\"value\" is given twice"},
      {"metrix35:value=1.5V", "\"value\" needs a number"},
      {"metrix35:value=nan", "\"value\" needs a number"},
      {"metrix35:period=0", "\"period\" needs a whole number from 1"},
      {"metrix35:garbage_byte=256", "\"garbage_byte\" needs a whole number from 0 to 255"},
      {"metrix35:function=RES", "function \"RES\" is not shown by the Metrix 3 1/2"},
      {"vc506:function=OH", "choose one of DC, AC, RES"},
      {"metrix35:prefix=p", "prefix p is not shown by the Metrix 3 1/2"},
      {"metrix35:prefix=x", "\"prefix\" needs auto, none"},
      {"gdm705:decimals=4", "decimals 4 do not fit"},
      {"metrix35:unit=Ohm", "needs one printable letter"},
      {"vc506:unit=mV", "starts with a prefix letter"},
      {"vc506:unit=K", "starts with a prefix letter"},
      {"vc506:unit=%", "needs 1 to 4 letters"},
      {"vc506:logic=LH", "not shown by the VC 506"},
      {"metrix35:logic=LR", "logic level 'R'"},
      {"metrix45:function=DC,logic=L", "\"logic\" needs function LO"},
      {"metrix35:function=OH,acdc=5", "\"acdc\" needs function AC or DC"},
      {"metrix35:status=GA", "\"status\" is only for the GDM 705"},
      {"gdm705:nul=1", "\"nul\" is only for the VC 506"},
      {"gdm705:status=G", "\"status\" needs two printable characters"},
      {"metrix35:fast=maybe", "\"fast\" needs 1 or 0"},
      {"metrix35:wave=square", "\"wave\" needs const, ramp, sine or noise"},
  };
  for (const Row& r : rows) {
    SimOptions o;
    // A marker that each refused text must leave alone. For "value=1,value=2" the first value is
    // good by itself, yet the offset must still be 42 and not 1, so nothing may reach the caller's
    // options before the whole text is accepted.
    o.wave.offset = 42.0;
    std::string error;
    EXPECT_FALSE(parseSimOptions(r.text, o, error)) << r.text;
    EXPECT_NE(error.find(r.errorPart), std::string::npos) << r.text << " gave: " << error;
    EXPECT_DOUBLE_EQ(o.wave.offset, 42.0) << r.text;
  }
}

// Covers both spellings, "--link path" and "--link=path". The second meter has no link of its own
// and keeps an empty one; the later link goes to the third meter and not back to the second.
TEST(SimCommandLineTest, LinksBelongToThePrecedingMeter) {
  SimCommandLine cmd;
  std::string error;
  ASSERT_TRUE(parseSimCommandLine({"--meter", "metrix35:value=1", "--link", "/tmp/a",
                                   "--meter=gdm705", "--meter", "vc506", "--link=/tmp/c"},
                                  cmd, error))
      << error;
  ASSERT_EQ(cmd.meters.size(), 3u);
  EXPECT_EQ(cmd.meters[0].link, "/tmp/a");
  EXPECT_EQ(cmd.meters[1].options.meterType, 5);
  EXPECT_EQ(cmd.meters[1].link, "");
  EXPECT_EQ(cmd.meters[2].link, "/tmp/c");
}

TEST(SimCommandLineTest, AScpiMeterBesideASerialOne) {
  SimCommandLine cmd;
  std::string error;
  ASSERT_TRUE(parseSimCommandLine({"--meter", "scpi:function=vac,value=230,on=pty", "--link",
                                   "/tmp/s", "--meter", "metrix35", "--meter", "scpi"},
                                  cmd, error))
      << error;
  ASSERT_EQ(cmd.meters.size(), 3u);
  // scpi is empty for a serial meter, so it is asserted before it is dereferenced.
  ASSERT_TRUE(cmd.meters[0].scpi);
  EXPECT_EQ(cmd.meters[0].scpi->function, scpi::Function::VoltAc);
  EXPECT_TRUE(cmd.meters[0].scpi->pty);
  EXPECT_EQ(cmd.meters[0].link, "/tmp/s");
  EXPECT_FALSE(cmd.meters[1].scpi);
  ASSERT_TRUE(cmd.meters[2].scpi);
  // Without on=pty a SCPI meter has no terminal, which is why a --link after a plain "scpi" is
  // refused in the next test.
  EXPECT_FALSE(cmd.meters[2].scpi->pty);
}

TEST(SimCommandLineTest, BadArgumentsAreRefused) {
  struct Row {
    std::vector<std::string> args;
    const char* errorPart;
  };
  // The first rows break the order or number of arguments. An error inside a meter's own text is
  // passed on with "--meter" and that text in front, so that the user can tell which of several
  // meters is meant.
  const Row rows[] = {
      {{}, "no --meter given"},
      {{"--meter"}, "--meter needs a value"},
      {{"--link", "/tmp/a", "--meter", "1"}, "comes before any --meter"},
      {{"--meter", "1", "--link", "/tmp/a", "--link", "/tmp/b"}, "has two --link paths"},
      {{"--meter", "1", "--link", "/tmp/a", "--meter", "2", "--link", "/tmp/a"},
       "is given for two meters"},
      {{"--meter", "1", "--verbose"}, "unknown argument \"--verbose\""},
      {{"--meter", "metrix35:period=x"}, "--meter metrix35:period=x: \"period\""},
      {{"--meter", "scpi:function=ohm"}, "--meter scpi:function=ohm: \"function\""},
      {{"--meter", "scpi", "--link", "/tmp/a"}, "has no terminal to link to"},
  };
  for (const Row& r : rows) {
    SimCommandLine cmd;
    std::string error;
    EXPECT_FALSE(parseSimCommandLine(r.args, cmd, error));
    EXPECT_NE(error.find(r.errorPart), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vq
