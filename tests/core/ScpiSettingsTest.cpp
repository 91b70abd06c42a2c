/*
 * Checks the text form of the instrument settings and the commands made from it. parseSettings
 * reads KEY=VALUE pairs into a Settings or returns false with a reason; encodeSettings writes them
 * back, startCommands gives what is sent at the start and readingQuery what is asked in each
 * cycle. The tests follow this path from text to commands, then cover refusals and the exponent
 * that a fixed range brings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MeterTable.h"
#include "core/ScpiSettings.h"

namespace vq::scpi {
namespace {

TEST(ScpiSettings, TextFormRoundTripsAndMakesTheCommandsOfStartAndOfACycle) {
  struct Case {
    const char* text;
    const char* encoded;  // what encodeSettings gives back
    std::vector<std::string> start;
    const char* query;
  } cases[] = {
      {"", "", {"CONF:VOLT:DC AUTO"}, "READ?"},
      {"function=vdc,range=auto", "", {"CONF:VOLT:DC AUTO"}, "READ?"},
      {"function=fres,range=1000,nplc=10",
       "function=fres,range=1000,nplc=10",
       {"CONF:FRES 1000", "FRES:NPLC 10"},
       "READ?"},
      {"nplc=0.02,function=idc,trigger=init",
       "function=idc,nplc=0.02,trigger=init",
       {"CONF:CURR:DC AUTO", "CURR:DC:NPLC 0.02"},
       "INIT;FETC?"},
      // The start command takes the rest, commas and semicolons included.
      {"function=vac,start=SENS:VOLT:AC:BAND 20;TRIG:DEL 0.1,2",
       "function=vac,start=SENS:VOLT:AC:BAND 20;TRIG:DEL 0.1,2",
       {"CONF:VOLT:AC AUTO", "SENS:VOLT:AC:BAND 20;TRIG:DEL 0.1,2"},
       "READ?"},
      {"function=diode", "function=diode", {"CONF:DIOD"}, "READ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Settings s;
    std::string error;
    ASSERT_TRUE(parseSettings(c.text, s, error)) << error;
    // The encoded text is normalised: defaults are left out, so vdc with range auto gives an empty
    // text, and keys come in a fixed order, function before nplc before trigger.
    EXPECT_EQ(encodeSettings(s), c.encoded);
    EXPECT_EQ(startCommands(s), c.start);
    EXPECT_EQ(readingQuery(s), c.query);
    Settings again;
    ASSERT_TRUE(parseSettings(encodeSettings(s), again, error)) << error;
    // Parsing the encoded form must give equal settings, so leaving out defaults loses nothing.
    EXPECT_EQ(again, s);
  }
}

TEST(ScpiSettings, BadTextIsRefusedWithItsReasonAndLeavesTheSettings) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"function=ohm", "function needs one of vdc, vac"},
      {"range=-1", "range needs auto or a number above 0"},
      {"range=10V", "range needs auto or a number above 0"},
      {"range=nan", "range needs auto or a number above 0"},
      {"nplc=0", "nplc needs a number above 0"},
      {"nplc=5000", "nplc needs a number above 0 and up to 1000"},
      {"function=vac,nplc=1", "nplc goes with vdc, idc, res, fres or temp"},
      {"function=cont,range=10", "range does not go with cont"},
      {"trigger=bus", "trigger needs read or init"},
      {"speed=1", "unknown key \"speed\""},
      {"function", "\"function\" needs KEY=VALUE"},
      // A line end would make two commands of one, a control byte reach the instrument.
      {"start=*RST\nSYST:BEEP", "start needs a command of printable ASCII"},
      {"start=\x1b[2J", "start needs a command of printable ASCII"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Settings s;
    // Frequency differs from the default vdc, so a reset would show. In "function=vac,nplc=1" a
    // good value stands before the refused one and must not stick.
    s.function = Function::Frequency;
    const Settings before = s;
    std::string error;
    EXPECT_FALSE(parseSettings(c.text, s, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(s, before);
  }
  Settings s;
  std::string error;
  // The limit is inclusive: kMaxStartCommand characters pass and one more fails.
  EXPECT_FALSE(parseSettings("start=" + std::string(kMaxStartCommand + 1, 'A'), s, error));
  EXPECT_TRUE(parseSettings("start=" + std::string(kMaxStartCommand, 'A'), s, error)) << error;
}

TEST(ScpiSettings, AFixedRangeFixesTheReadingsExponent) {
  Settings s;
  // Without a range the settings mean auto, and there is no bound on the exponent.
  EXPECT_EQ(rangeExponent(s, countRangeOf(meter::Scpi)), std::nullopt);
  s.range = 10;
  EXPECT_EQ(rangeExponent(s, countRangeOf(meter::Scpi)), -5);  // 10.00000 V
}

}  // namespace
}  // namespace vq::scpi
