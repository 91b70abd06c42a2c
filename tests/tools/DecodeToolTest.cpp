/*
 * Runs the decode command of velquor-tool on meter frames typed as escaped text. Two parameterized
 * suites share one case type and one helper that adds the command's name. The first compares the
 * whole line printed for a good frame, the second expects status 2 with a reason followed by the
 * usage for bad arguments. Together they fix the limits of the command line, such as the longest
 * frame.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "ToolRun.h"

namespace {

using vq::testing::ToolRun;

// The call has to stay qualified: a plain runTool(args) would find this function again and recurse
// without end.
ToolRun runTool(std::vector<std::string> args) {
  args.insert(args.begin(), "decode");
  return vq::testing::runTool(args);
}

struct ToolCase {
  const char* name;
  // A doubled backslash in these literals is a single one on the command line, so the tool
  // receives the escape as text and has to decode it itself.
  std::vector<std::string> args;
  // The line without its line feed. The usage suite leaves it empty and does not read it.
  std::string expected;
};

// GoogleTest uses this to show a failing case by its name. It has to stay in the namespace of
// ToolCase to be found.
std::ostream& operator<<(std::ostream& os, const ToolCase& c) { return os << c.name; }

class DecodeTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(DecodeTool, PrintsOneReadingLine) {
  const ToolRun run = runTool(GetParam().args);
  EXPECT_EQ(run.status, 0);
  // The value is mantissa times ten to the exponent. For "DC -1.234  mV" three decimals and the
  // milli prefix give -1234 and -6, so -0.001234. For LO frames the mantissa follows the count
  // range: with 3000 an M gives 1500, with 1000 an H gives 1000.
  EXPECT_EQ(run.out, GetParam().expected + "\n");
}

// The escapes are checked through what the decoder makes of them: a misread \t or \\ would join
// the VC 506 unit run, a misread \0 would hide the function word.
INSTANTIATE_TEST_SUITE_P(
    Frames, DecodeTool,
    ::testing::Values(
        ToolCase{
            "Metrix3Millivolt",
            {"1", "DC -1.234  mV\\r"},
            "valid=1 mantissa=-1234 exponent=-6 unit=\"V\" unitLetter=V mode=D value=-0.001234"},
        ToolCase{"LogicUsesTypeRange",
                 {"2", "LO   H       \\r"},
                 "valid=1 mantissa=4000 exponent=0 unit=\"\" unitLetter=- mode=L value=4000"},
        ToolCase{"CountRangeOverride",
                 {"2", "LO   H       \\r", "--count-range", "1000"},
                 "valid=1 mantissa=1000 exponent=0 unit=\"\" unitLetter=- mode=L value=1000"},
        ToolCase{"CountRangeFirst",
                 {"--count-range", "3000", "1", "LO   M       \\r"},
                 "valid=1 mantissa=1500 exponent=0 unit=\"\" unitLetter=- mode=L value=1500"},
        ToolCase{"Metrix45Special",
                 {"3", "DI   H      \\r"},
                 "valid=1 mantissa=20000 exponent=-4 unit=\" \" unitLetter=  mode=D value=2"},
        ToolCase{"Vc506NulAndKiloOhm",
                 {"4", "\\0RES 12.34 kOhm\\r"},
                 "valid=1 mantissa=1234 exponent=1 unit=\"Ohm\" unitLetter=O mode=R value=12340"},
        ToolCase{"Vc506OverloadSetsNoLetters",
                 {"4", "\\x00RES OL\\r"},
                 "valid=0 mantissa=0 exponent=0 unit=\"\" unitLetter=- mode=- value=0"},
        ToolCase{"TabEndsUnit",
                 {"4", "DC 1.234 V\\tX\\r"},
                 "valid=1 mantissa=1234 exponent=-3 unit=\"V\" unitLetter=V mode=D value=1.234"},
        ToolCase{"NewlineEndsUnit",
                 {"4", "DC 1.234 V\\nX\\r"},
                 "valid=1 mantissa=1234 exponent=-3 unit=\"V\" unitLetter=V mode=D value=1.234"},
        ToolCase{"BackslashIsOneByte",
                 {"4", "DC 1.234 V\\\\X\\r"},
                 "valid=1 mantissa=1234 exponent=-3 unit=\"V\\X\" unitLetter=V mode=D value=1.234"},
        ToolCase{
            "OctalAndHex",
            {"5", "\\101\\x41-1.234mV\\x44"},
            "valid=1 mantissa=-1234 exponent=-6 unit=\"V\" unitLetter=V mode=D value=-0.001234"},
        ToolCase{
            "ThirtyBytesFit",
            {"4", "DC 1.234 Vabcdefghijklmnopqrst"},
            "valid=1 mantissa=1234 exponent=-3 unit=\"Vabc\" unitLetter=V mode=D value=1.234"}),
    [](const auto& info) { return std::string(info.param.name); });

// A fixture of its own keeps the bad arguments apart from the good frames, since each
// instantiation feeds the tests of its fixture.
class DecodeToolUsage : public ::testing::TestWithParam<ToolCase> {};

TEST_P(DecodeToolUsage, ExitsWithStatusTwo) {
  const ToolRun run = runTool(GetParam().args);
  EXPECT_EQ(run.status, 2);
  // The reason first, then the usage.
  EXPECT_EQ(run.out.rfind("velquor-tool decode: ", 0), 0u) << run.out;
  // The line feed in front makes the usage start on a line of its own, after the reason.
  const std::string usage = "\nusage: velquor-tool decode TYPE FRAME [--count-range N]\n";
  // The sizes are unsigned, so a shorter output would make the subtraction below wrap around. The
  // assertion ends the test before that.
  ASSERT_GT(run.out.size(), usage.size());
  EXPECT_EQ(run.out.substr(run.out.size() - usage.size()), usage) << run.out;
}

// Several cases sit just past a limit. A frame holds 30 bytes: the first suite ends its text at t
// and fits, one more letter makes 31. Escapes count as the bytes they stand for, so \0 in front of
// those 30 is also one too many. Octal 400 is 256, one above the largest byte. A type with a blank
// before it or text after it is refused, and so is a repeated --count-range, even with two good
// numbers.
INSTANTIATE_TEST_SUITE_P(
    BadArguments, DecodeToolUsage,
    ::testing::Values(
        ToolCase{"NoArguments", {}, ""}, ToolCase{"NoFrame", {"1"}, ""},
        ToolCase{"ExtraArgument", {"1", "DC", "x"}, ""}, ToolCase{"TypeZero", {"0", "DC"}, ""},
        ToolCase{"TypeSeven", {"7", "DC"}, ""}, ToolCase{"TypeNotANumber", {"x", "DC"}, ""},
        ToolCase{"TypeTrailingText", {"1x", "DC"}, ""}, ToolCase{"TypeBlank", {" 1", "DC"}, ""},
        ToolCase{"UnknownEscape", {"1", "DC\\q"}, ""},
        ToolCase{"TrailingBackslash", {"1", "DC\\"}, ""},
        ToolCase{"HexWithoutDigits", {"1", "\\xZZ"}, ""},
        ToolCase{"OctalAboveByte", {"1", "\\400"}, ""},
        ToolCase{"FrameOf31Bytes", {"4", "DC 1.234 Vabcdefghijklmnopqrstu"}, ""},
        ToolCase{"EscapedFrameOf31Bytes", {"4", "\\0DC 1.234 Vabcdefghijklmnopqrst"}, ""},
        ToolCase{"CountRangeMissing", {"1", "DC", "--count-range"}, ""},
        ToolCase{"CountRangeNotANumber", {"1", "DC", "--count-range", "abc"}, ""},
        ToolCase{"CountRangeTooLarge", {"1", "DC", "--count-range", "99999999999"}, ""},
        ToolCase{"CountRangeTwice", {"1", "DC", "--count-range", "1", "--count-range", "2"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
