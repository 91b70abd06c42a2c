/*
 * Checks how settings, window boxes and curves are turned into profile texts of fixed width and
 * read back. The encode and decode functions are tried on single strings first, with damaged
 * fields put in at known positions. loadSettings and saveSettings are then run against an
 * in-memory profile, where loading decides between a stored state and a first start, takes the
 * language before the numbers that depend on it, and allocates the sample ring. Saving combines
 * the stored settings with the windows that are open, and its output is loaded again to close the
 * circle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>

#include "shell/Settings.h"

namespace vq {
namespace {

// The expected boxes are worked out from this size. 705 is odd, so its halves and tenths also show
// how divisions are rounded: 705 / 2 gives 352 and 705 / 10 gives 70.
constexpr ScreenSize kScreen{1024, 705};

// An in-memory profile that counts reads by name and can be told to report failed writes. Tests
// fill it with set and look into it with get, neither of which touches the read counts.
class MemoryProfile : public platform::ProfileStore {
 public:
  std::string read(const std::string& section, const std::string& name,
                   const std::string& fallback) override {
    // Counted before the lookup, so a read of a missing value is seen too.
    ++reads[name];
    const auto it = values.find({section, name});
    return it == values.end() ? fallback : it->second;
  }
  bool write(const std::string& section, const std::string& name,
             const std::string& value) override {
    // The value is kept even when failure is reported, so the size of the map tells how many
    // different names were attempted.
    values[{section, name}] = value;
    return !failWrites;
  }
  void set(const std::string& name, const std::string& value) {
    values[{kProfileSection, name}] = value;
  }
  std::string get(const std::string& name) const {
    const auto it = values.find({kProfileSection, name});
    return it == values.end() ? "<none>" : it->second;
  }

  std::map<std::pair<std::string, std::string>, std::string> values;
  std::map<std::string, int> reads;
  bool failWrites = false;
};

// Positions count from 0: the leading 1, the language letter at 1, a meter digit per port from 2,
// the update rate at 6, zoom at 12, trace back at 18, capacity at 21. From 29 on the fields are
// five characters wide: the frame's left, right, top and bottom, the chart pane width at 49, the
// plot height at 54, the time flag at 59, the X-Y axes at 64 and four zeros up to the length of
// 89.
constexpr const char* kExampleDaten =
    "1E1000  1000   1.0 10    5000  256  768  176  528  409  300    1    1    0    0    0    0";

// Together with kExampleTypes these settings encode to kExampleDaten. The plot height is set here
// to the 300 of that text; the geometry comes from kScreen, such as the pane width of 409.
AppSettings exampleSettings(Language lang) {
  AppSettings s;
  applyFirstStartValues(s, kScreen);
  s.currentLanguage = lang;
  s.plotHeight = 300;
  return s;
}

constexpr std::array<int8_t, kPortCount> kExampleTypes = {meter::Metrix35, 0, 0, 0};

// Holds what loadSettings fills. It is a separate step from load so that a test can first preset
// the ring's allocator or put in old values that loading has to replace.
struct Loaded {
  Tables tables;
  AppSettings settings;
  Catalogue catalogue;
  LoadResult result{};
};

void load(MemoryProfile& p, Loaded& out, ScreenSize screen = kScreen) {
  out.result = loadSettings(p, screen, out.tables, out.settings, out.catalogue);
}

// A complete, valid profile that the other cases vary.
MemoryProfile exampleProfile() {
  MemoryProfile p;
  p.set(kDatenName, kExampleDaten);
  p.set(kFensterName, encodeFenster(firstStartBoxes(kScreen)));
  return p;
}

// --- Daten ---

TEST(SettingsDaten, ExampleIsWrittenByteForByte) {
  const AppSettings s = exampleSettings(Language::English);
  // The comparison is byte for byte because the decoder goes by position: one space more or less
  // would shift the fields behind it.
  const std::string daten = encodeDaten(s, kExampleTypes, s.framePlacement);
  EXPECT_EQ(daten, kExampleDaten);
  EXPECT_EQ(daten.size(), kDatenLength);
}

TEST(SettingsDaten, FirstStartGeometryFollowsTheScreen) {
  AppSettings s;
  applyFirstStartValues(s, kScreen);
  // The main frame starts at a quarter of the screen and takes half of it. The next windows are
  // offset by further tenths, multiplied before dividing: the bar graph's y is 176 + 705 * 2 / 10
  // = 176 + 141 = 317, where twice the rounded tenth would give 316. The X-Y window moves on again
  // but keeps the pointer meter's size. The frame placement is the same main box as edges, 256 +
  // 512 = 768 and 176 + 352 = 528.
  EXPECT_EQ(s.mainFrameRect, (WindowBox{256, 176, 512, 352}));
  EXPECT_EQ(s.bigTextRect, (WindowBox{358, 246, 614, 422}));
  EXPECT_EQ(s.barGraphRect, (WindowBox{460, 317, 716, 493}));
  EXPECT_EQ(s.pointerMeterRect, (WindowBox{563, 387, 819, 563}));
  EXPECT_EQ(s.xyRect, (WindowBox{665, 458, 819, 563}));
  EXPECT_EQ(s.framePlacement, (FramePlacement{256, 768, 176, 528}));
  EXPECT_EQ(s.chartPaneWidth, 409);
}

TEST(SettingsDaten, GermanUsesDecimalCommasAndReadsThemBack) {
  AppSettings s = exampleSettings(Language::German);
  s.zoomFactor = 2.5f;
  const std::string daten = encodeDaten(s, kExampleTypes, s.framePlacement);
  EXPECT_EQ(daten.substr(0, 18), "1D1000  1000   2,5");
  EXPECT_EQ(
      encodeDaten(exampleSettings(Language::German), kExampleTypes, s.framePlacement).substr(12, 6),
      "   1,0");

  AppSettings back;
  // A value that is not in the text, so a zoom field that was skipped would show.
  back.zoomFactor = 9.0f;
  std::array<int8_t, kPortCount> types{};
  ASSERT_TRUE(decodeDaten(daten, back, types));
  EXPECT_EQ(back.currentLanguage, Language::German);
  EXPECT_FLOAT_EQ(back.zoomFactor, 2.5f);
  EXPECT_EQ(back.traceBackPercent, 10);  // read after the comma, not shifted by it
  EXPECT_EQ(back.capacity, 5000);
}

TEST(SettingsDaten, RoundTripsEveryField) {
  AppSettings s = exampleSettings(Language::English);
  // Wide and negative values fill their fields, and the four meter types differ, so a swapped port
  // or a cut digit would be noticed. The axes 7 and 6 are stored as 7 * 8 + 6 = 62, near the top
  // of the range 0 to 63.
  s.updateRateMs = 60000;
  s.zoomFactor = 12.0f;
  s.traceBackPercent = 50;
  s.capacity = 500000;
  s.chartPaneWidth = 1234;
  s.plotHeight = -12;
  s.showTime = false;
  s.xyGraphX = 7;
  s.xyGraphY = 6;
  const FramePlacement placement{-10, 900, 5, 700};
  const std::array<int8_t, kPortCount> types = {5, 4, 3, 2};
  const std::string daten = encodeDaten(s, types, placement);
  ASSERT_EQ(daten.size(), kDatenLength);

  AppSettings back;
  std::array<int8_t, kPortCount> backTypes{};
  ASSERT_TRUE(decodeDaten(daten, back, backTypes));
  EXPECT_EQ(backTypes, types);
  EXPECT_EQ(back.updateRateMs, 60000);
  EXPECT_FLOAT_EQ(back.zoomFactor, 12.0f);
  EXPECT_EQ(back.traceBackPercent, 50);
  EXPECT_EQ(back.capacity, 500000);
  EXPECT_EQ(back.framePlacement, placement);
  EXPECT_EQ(back.chartPaneWidth, 1234);
  EXPECT_EQ(back.plotHeight, -12);
  EXPECT_FALSE(back.showTime);
  EXPECT_EQ(back.xyGraphX, 7);
  EXPECT_EQ(back.xyGraphY, 6);
}

TEST(SettingsDaten, XyAxesAreOneNumber) {
  AppSettings s = exampleSettings(Language::English);
  s.xyGraphX = 2;
  s.xyGraphY = 5;
  // The X axis counts eight times: 2 * 8 + 5 = 21.
  EXPECT_EQ(encodeDaten(s, kExampleTypes, s.framePlacement).substr(64, 5), "   21");
}

struct DatenFieldCase {
  const char* name;
  std::size_t pos;
  const char* field;  // written over the example at pos
  bool (*check)(const AppSettings&, const std::array<int8_t, kPortCount>&);
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the struct.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const DatenFieldCase& c, std::ostream* os) { *os << c.name; }

class SettingsDatenField : public ::testing::TestWithParam<DatenFieldCase> {};

TEST_P(SettingsDatenField, ReadsAsTheLayoutSays) {
  const DatenFieldCase& c = GetParam();
  std::string daten = kExampleDaten;
  // As many characters are removed as are put in, so the text keeps its length and is not refused
  // for being too short.
  daten.replace(c.pos, std::strlen(c.field), c.field);
  AppSettings s;
  // The first-start values must be in place before decoding, because a field that can't be read
  // keeps what the settings already hold. The 3 for the second port serves the same purpose for
  // the meter digits.
  applyFirstStartValues(s, kScreen);
  std::array<int8_t, kPortCount> types = {0, 3, 0, 0};
  ASSERT_TRUE(decodeDaten(daten, s, types));
  EXPECT_TRUE(c.check(s, types)) << daten;
}

// A 9 is no meter type, so "99" leaves the first two ports at 0 and 3. Of the time flag the lowest
// bit counts: 6 is off, 3 is on. The axes value must lie in 0 to 63, so -21 and 64 both give 0 and
// 1. " 12345678" has nine characters and spills into position 29; the eight that belong to the
// capacity read as 1234567, which decodeDaten passes on without the clamping that loadSettings
// does.
INSTANTIATE_TEST_SUITE_P(
    Fields, SettingsDatenField,
    ::testing::Values(
        DatenFieldCase{"LanguageOtherThanDIsEnglish", 1, "x",
                       [](const AppSettings& s, const auto&) {
                         return s.currentLanguage == Language::English;
                       }},
        DatenFieldCase{"MeterDigitNineLeavesType", 2, "99",
                       [](const AppSettings&, const auto& t) { return t[0] == 0 && t[1] == 3; }},
        DatenFieldCase{"MeterDigitsZeroToFive", 2, "5402",
                       [](const AppSettings&, const auto& t) {
                         return t == std::array<int8_t, kPortCount>{5, 4, 0, 2};
                       }},
        DatenFieldCase{"ShowTimeTakesTheLowestBit", 59, "    6",
                       [](const AppSettings& s, const auto&) { return !s.showTime; }},
        DatenFieldCase{"ShowTimeOddIsOn", 59, "    3",
                       [](const AppSettings& s, const auto&) { return s.showTime; }},
        DatenFieldCase{
            "XySplitsByEight", 64, "   21",
            [](const AppSettings& s, const auto&) { return s.xyGraphX == 2 && s.xyGraphY == 5; }},
        DatenFieldCase{
            "XyOutsideTheGraphSlotsGivesFirstStartAxes", 64, "  -21",
            [](const AppSettings& s, const auto&) { return s.xyGraphX == 0 && s.xyGraphY == 1; }},
        DatenFieldCase{
            "XyAboveSlotsGivesFirstStartAxes", 64, "   64",
            [](const AppSettings& s, const auto&) { return s.xyGraphX == 0 && s.xyGraphY == 1; }},
        DatenFieldCase{"RateOfTheMenuIsTaken", 6, "   250",
                       [](const AppSettings& s, const auto&) { return s.updateRateMs == 250; }},
        DatenFieldCase{"RateNotOnTheMenuGivesOneSecond", 6, "   750",
                       [](const AppSettings& s, const auto&) { return s.updateRateMs == 1000; }},
        DatenFieldCase{"GarbageNumberKeepsFirstStartValue", 6, " abcde",
                       [](const AppSettings& s, const auto&) { return s.updateRateMs == 1000; }},
        DatenFieldCase{"FieldWidthLimitsTheNumber", 21, " 12345678",
                       [](const AppSettings& s, const auto&) { return s.capacity == 1234567; }},
        DatenFieldCase{
            "NegativePlacement", 29, "  -40",
            [](const AppSettings& s, const auto&) { return s.framePlacement.left == -40; }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Fenster ---

TEST(SettingsFenster, RoundTripsInHundredCharacters) {
  AppSettings s;
  applyFirstStartValues(s, kScreen);
  // The first-start boxes of the bar graph, pointer meter and X-Y windows run past the screen's
  // right edge, so those would come back narrower.
  s.barGraphRect = {0, 0, 1024, 705};
  // 102 × 70 is a tenth of the screen rounded down, the smallest size that is kept.
  s.pointerMeterRect = {0, 600, 102, 70};
  s.xyRect = {10, 20, 300, 200};
  const std::string fenster = encodeFenster(windowBoxValues(s));
  // Five boxes of four numbers, each five characters wide, make 100. The order is main frame, big
  // text, bar graph, pointer meter, X-Y.
  ASSERT_EQ(fenster.size(), kFensterLength);
  EXPECT_EQ(fenster.substr(0, 20), "  256  176  512  352");
  AppSettings back;
  ASSERT_TRUE(decodeFenster(fenster, kScreen, back));
  EXPECT_EQ(windowBoxValues(back), windowBoxValues(s));
}

struct BoxCase {
  const char* name;
  WindowBox stored;
  WindowBox expected;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class SettingsFensterBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(SettingsFensterBox, IsCheckedAgainstTheScreen) {
  const BoxCase& c = GetParam();
  AppSettings s;
  applyFirstStartValues(s, kScreen);
  s.barGraphRect = c.stored;  // the same replacement values hold for every box
  AppSettings back;
  ASSERT_TRUE(decodeFenster(encodeFenster(windowBoxValues(s)), kScreen, back));
  EXPECT_EQ(back.barGraphRect, c.expected);
  // Correcting one box must leave its neighbours alone.
  EXPECT_EQ(back.mainFrameRect, s.mainFrameRect);
}

// A position below 0 or past the screen becomes 256 or 176, and a size above the screen or below
// its tenth becomes 512 or 352. A box that still runs over is moved in with its size kept: 900 +
// 200 is 76 past 1024, so x becomes 824. The position is replaced before the move: y -1 becomes
// 176, 176 + 600 = 776 is past 705, and y ends at 105. Position 1024 itself still counts as on the
// screen.
INSTANTIATE_TEST_SUITE_P(
    Boxes, SettingsFensterBox,
    ::testing::Values(
        BoxCase{"NegativeX", {-5, 10, 200, 100}, {256, 10, 200, 100}},
        BoxCase{"XPastScreen", {1025, 10, 200, 100}, {256, 10, 200, 100}},
        BoxCase{"XAtScreenEdgeMovesInWithItsWidth", {1024, 0, 200, 100}, {824, 0, 200, 100}},
        BoxCase{"WidthPastRightEdgeMovesIn", {900, 10, 200, 100}, {824, 10, 200, 100}},
        BoxCase{"WiderThanTheScreen", {0, 10, 1100, 100}, {0, 10, 512, 100}},
        BoxCase{"WidthBelowTenth", {0, 10, 101, 100}, {0, 10, 512, 100}},
        BoxCase{"WidthExactlyToEdge", {824, 10, 200, 100}, {824, 10, 200, 100}},
        BoxCase{"NegativeY", {0, -1, 200, 100}, {0, 176, 200, 100}},
        BoxCase{"HeightPastBottomAfterYFixMovesUp", {0, -1, 200, 600}, {0, 105, 200, 600}},
        BoxCase{"TallerThanTheScreen", {0, 0, 200, 706}, {0, 0, 200, 352}},
        BoxCase{"HeightBelowTenth", {0, 0, 200, 69}, {0, 0, 200, 352}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first-start boxes of the bar graph, pointer meter and X-Y windows run past the screen's
// right edge; a restart keeps their sizes.
TEST(SettingsFenster, FirstStartSizesSurviveARestart) {
  AppSettings first;
  applyFirstStartValues(first, kScreen);
  AppSettings back;
  ASSERT_TRUE(decodeFenster(encodeFenster(windowBoxValues(first)), kScreen, back));
  const auto before = windowBoxValues(first);
  const auto after = windowBoxValues(back);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].width, before[i].width) << "box " << i;
    EXPECT_EQ(after[i].height, before[i].height) << "box " << i;
    // The position gives way instead of the size: the bar graph's 460 + 716 = 1176 is too far
    // right, so it comes back at 1024 - 716 = 308.
    EXPECT_LE(after[i].x + after[i].width, kScreen.width) << "box " << i;
    EXPECT_LE(after[i].y + after[i].height, kScreen.height) << "box " << i;
  }
}

TEST(SettingsFenster, UnusableValueGivesFirstStartBoxes) {
  // Nothing at all, one character short of the full length, and a single field.
  for (const std::string& v : {std::string(), std::string(99, ' '), std::string("  256")}) {
    AppSettings s;
    // An odd box that must be gone afterwards: a refused text resets the boxes and does not leave
    // the old ones standing.
    s.xyRect = {1, 2, 3, 4};
    EXPECT_FALSE(decodeFenster(v, kScreen, s));
    EXPECT_EQ(windowBoxValues(s), firstStartBoxes(kScreen));
  }
  // Garbage in a long enough value keeps that box's first-start field, then the check runs.
  std::string v = encodeFenster(firstStartBoxes(kScreen));
  // Position 20 is the x of the second box, after four fields of five characters. This s was not
  // given first-start values beforehand, so the decoder has to supply the 358 itself.
  v.replace(20, 5, "  abc");
  AppSettings s;
  ASSERT_TRUE(decodeFenster(v, kScreen, s));
  EXPECT_EQ(s.bigTextRect, firstStartBoxes(kScreen)[1]);
}

// --- Kurve ---

GraphRecord activeGraph() {
  GraphRecord g;
  g.slotFree = false;
  g.source[0] = 2;
  g.source[1] = 0;
  g.source[2] = kNoSource;
  g.operation[0] = op::Div;
  g.operation[1] = op::None;
  g.correctionOp[0] = op::Mul;
  g.correctionOp[1] = op::Sub;
  g.correctionOp[2] = op::None;
  g.correction[0] = -2.5f;
  g.correction[1] = 1.0f;
  g.correction[2] = 0.000125f;
  g.colour = 3;
  return g;
}

TEST(SettingsGraph, WrittenAtFixedPositionsInBothLanguages) {
  const GraphRecord g = activeGraph();
  // Positions 0 to 2 are the sources, with Z for none, 3 and 4 the operations, 5 to 7 the
  // correction operators and 8 the colour. Three corrections of 13 characters follow, which makes
  // 9 + 39 = 48. The exponent has three digits, where standard printf would write e-04, so the
  // widths depend on the encoder keeping that form.
  EXPECT_EQ(encodeGraph(g, Language::English), "20Z403203 -2.5000e+000  1.0000e+000  1.2500e-004");
  EXPECT_EQ(encodeGraph(g, Language::German), "20Z403203 -2,5000e+000  1,0000e+000  1,2500e-004");
  EXPECT_EQ(encodeGraph(g, Language::German).size(), kGraphValueLength);
  GraphRecord free = g;
  free.slotFree = true;
  EXPECT_EQ(encodeGraph(free, Language::English), "");
}

TEST(SettingsGraph, RoundTripKeepsNegativeCorrectionUnderEitherLanguage) {
  for (Language lang : {Language::German, Language::English}) {
    const GraphRecord g = activeGraph();
    GraphRecord back;
    // The text does not name its language, so the reader must be given the one it was written in.
    ASSERT_TRUE(decodeGraph(encodeGraph(g, lang), lang, back));
    EXPECT_FALSE(back.slotFree);
    EXPECT_EQ(back.source[0], 2);
    EXPECT_EQ(back.source[1], 0);
    EXPECT_EQ(back.source[2], kNoSource);
    EXPECT_EQ(back.operation[0], op::Div);
    EXPECT_EQ(back.correctionOp[0], op::Mul);
    EXPECT_EQ(back.correctionOp[1], op::Sub);
    EXPECT_FLOAT_EQ(back.correction[0], -2.5f);
    EXPECT_FLOAT_EQ(back.correction[1], 1.0f);
    EXPECT_FLOAT_EQ(back.correction[2], 0.000125f);
    EXPECT_EQ(back.colour, 3);
  }
}

// The exchange is its own inverse: colour 6 is written as 7, and reading 7 gives 6 again. If one
// direction lost it, the two colours would swap with each save and load.
TEST(SettingsGraph, ColoursSixAndSevenAreExchanged) {
  const struct {
    int32_t colour;
    char digit;
  } cases[] = {{0, '0'}, {5, '5'}, {6, '7'}, {7, '6'}, {8, '8'}};
  for (const auto& c : cases) {
    GraphRecord g = activeGraph();
    g.colour = c.colour;
    const std::string v = encodeGraph(g, Language::English);
    EXPECT_EQ(v[8], c.digit) << c.colour;
    GraphRecord back;
    ASSERT_TRUE(decodeGraph(v, Language::English, back));
    EXPECT_EQ(back.colour, c.colour);
  }
  std::string v = encodeGraph(activeGraph(), Language::English);
  v[8] = 'x';
  GraphRecord back;
  ASSERT_TRUE(decodeGraph(v, Language::English, back));
  // An unknown colour digit does not cost the curve; the record is still accepted, without a
  // colour.
  EXPECT_EQ(back.colour, kNoColour);
}

TEST(SettingsGraph, OperatorDigitOutsideRangeGivesNone) {
  std::string v = encodeGraph(activeGraph(), Language::English);
  v[3] = '5';
  v[5] = 'Z';
  GraphRecord back;
  ASSERT_TRUE(decodeGraph(v, Language::English, back));
  // A bad operator digit is replaced by itself: position 6, between the damaged digits and the
  // corrections, still gives Sub.
  EXPECT_EQ(back.operation[0], op::None);
  EXPECT_EQ(back.correctionOp[0], op::None);
  EXPECT_EQ(back.correctionOp[1], op::Sub);
}

TEST(SettingsGraph, ValuesOutsideTheFormatLeaveTheSlotFree) {
  const std::string good = encodeGraph(activeGraph(), Language::English);
  std::string badSource0 = good, badSource1 = good, zSource0 = good;
  // Z is accepted for the second and third source, but a curve can't do without its first one.
  badSource0[0] = '4';
  badSource1[1] = 'A';
  zSource0[0] = 'Z';
  for (const std::string& v :
       {std::string(), good.substr(0, 47), badSource0, badSource1, zSource0}) {
    // The 47 characters are one short. After a refusal the record must look unused, since callers
    // go by slotFree.
    GraphRecord g;
    EXPECT_FALSE(decodeGraph(v, Language::English, g)) << v;
    EXPECT_TRUE(g.slotFree);
    EXPECT_EQ(g.source[0], kNoSource);
  }
}

TEST(SettingsGraph, UnreadableCorrectionKeepsTheRecordsValue) {
  std::string v = encodeGraph(activeGraph(), Language::German);
  GraphRecord back;
  // Read under English, "-2,5000e+000" stops at the comma; the other two are not reached.
  ASSERT_TRUE(decodeGraph(v, Language::English, back));
  EXPECT_FLOAT_EQ(back.correction[0], -2.0f);
  EXPECT_FLOAT_EQ(back.correction[1], 1.0f);
  // The telling value: 1.0 is what the fresh record held, while the text has 0.000125. The middle
  // correction is 1.0 in both and could not show the difference.
  EXPECT_FLOAT_EQ(back.correction[2], 1.0f);
}

// --- load ---

TEST(SettingsLoad, AppliesTheStoredLanguageBeforeTheNumbers) {
  // If the numbers were read under English first, the zoom 1,5 would stop at the comma and give
  // 1.0, and the correction -2,5000e+000 would give -2.0.
  AppSettings s = exampleSettings(Language::German);
  s.zoomFactor = 1.5f;
  MemoryProfile p = exampleProfile();
  p.set(kDatenName, encodeDaten(s, kExampleTypes, s.framePlacement));
  GraphRecord g = activeGraph();
  g.source[0] = 0;
  p.set(graphValueName(2), encodeGraph(g, Language::German));
  Loaded l;
  load(p, l);
  ASSERT_EQ(l.result, LoadResult::Loaded);
  EXPECT_EQ(l.catalogue.language(), Language::German);
  EXPECT_EQ(l.settings.currentLanguage, Language::German);
  EXPECT_FLOAT_EQ(l.settings.zoomFactor, 1.5f);
  EXPECT_FLOAT_EQ(l.tables.graphs[2].correction[0], -2.5f);
  EXPECT_FLOAT_EQ(l.tables.graphs[2].correction[2], 0.000125f);
}

TEST(SettingsLoad, PortTypesAndCountRanges) {
  MemoryProfile p = exampleProfile();
  std::string daten = kExampleDaten;
  daten.replace(2, 4, "9345");
  p.set(kDatenName, daten);
  Loaded l;
  // A count range that fits no meter, to show that loading derives it anew from the type: digit 3
  // gives 20000, 4 and 5 give 4000, and the unknown 9 leaves the port without a meter and with 0.
  l.tables.ports[1].countRange = 777;
  load(p, l);
  ASSERT_EQ(l.result, LoadResult::Loaded);
  EXPECT_EQ(l.tables.ports[0].meterType, meter::None);
  EXPECT_EQ(l.tables.ports[0].countRange, 0);
  EXPECT_EQ(l.tables.ports[1].countRange, 20000);
  EXPECT_EQ(l.tables.ports[2].countRange, 4000);
  EXPECT_EQ(l.tables.ports[3].countRange, 4000);
}

TEST(SettingsLoad, CapacityIsClampedAndTheRingAllocated) {
  const struct {
    const char* field;
    int32_t expected;
  } cases[] = {{"    1500", 2000},
               {" 1000001", 1000000},
               {" 9999999", 1000000},
               {"   20000", 20000},
               {"      -1", 2000}};
  for (const auto& c : cases) {
    std::string daten = kExampleDaten;
    daten.replace(21, 8, c.field);
    MemoryProfile p = exampleProfile();
    p.set(kDatenName, daten);
    Loaded l;
    load(p, l);
    ASSERT_EQ(l.result, LoadResult::Loaded) << c.field;
    EXPECT_EQ(l.settings.capacity, c.expected) << c.field;
    EXPECT_EQ(l.tables.ring.capacity(), c.expected) << c.field;
  }
}

TEST(SettingsLoad, RingFallbackAndFailureAreReported) {
  MemoryProfile p = exampleProfile();
  Loaded l;
  l.tables.ring.setAllocator([](int32_t slots) -> SampleRecord* {
    return slots == kMinCapacity ? new SampleRecord[slots] : nullptr;
  });
  load(p, l);
  EXPECT_EQ(l.result, LoadResult::Loaded);
  // The settings follow the size the ring really got, so a later save would store 2000 and not the
  // 5000 that could not be had.
  EXPECT_EQ(l.settings.capacity, 2000);

  Loaded none;
  none.tables.ring.setAllocator([](int32_t) -> SampleRecord* { return nullptr; });
  load(p, none);
  // When the smallest size can't be allocated either, there is no ring to work with, and the
  // result says so instead of Loaded.
  EXPECT_EQ(none.result, LoadResult::RingFailed);
}

TEST(SettingsLoad, GraphsGetCountsOfSourceOneAndTheSourceOneAdjustment) {
  MemoryProfile p = exampleProfile();
  std::string daten = kExampleDaten;
  daten.replace(2, 4, "1340");  // COM1 Metrix 3 1/2, COM2 Metrix 4 1/2, COM3 VC 506
  p.set(kDatenName, daten);
  GraphRecord g = activeGraph();
  g.source[0] = 0;
  g.source[1] = 2;  // a 4000-count meter as source 2 is not looked at
  p.set(graphValueName(0), encodeGraph(g, Language::English));
  g.source[0] = 1;
  g.source[1] = kNoSource;
  p.set(graphValueName(5), encodeGraph(g, Language::English));
  {
    Loaded l;
    load(p, l);
    // The 4000-count meter is in use here, but as the second source of graph 0, so the display
    // counts stay those of each graph's first source: 2000 and 20000.
    EXPECT_FALSE(l.tables.uses4000Counts);
    EXPECT_EQ(l.tables.graphs[0].displayCounts, 2000);
    EXPECT_EQ(l.tables.graphs[5].displayCounts, 20000);
    EXPECT_TRUE(l.tables.graphs[1].slotFree);
  }
  // Now a graph has the 4000-count meter as its first source, which changes the others as well.
  // Their display counts double, 2000 to 4000 and 20000 to 40000, while graph 0's sourceCounts
  // keeps the meter's own 2000. Graph 7 already has 4000 and is not doubled.
  g.source[0] = 2;
  p.set(graphValueName(7), encodeGraph(g, Language::English));
  {
    Loaded l;
    load(p, l);
    EXPECT_TRUE(l.tables.uses4000Counts);
    EXPECT_EQ(l.tables.graphs[0].displayCounts, 4000);
    EXPECT_EQ(l.tables.graphs[0].sourceCounts, 2000);
    EXPECT_EQ(l.tables.graphs[5].displayCounts, 40000);
    EXPECT_EQ(l.tables.graphs[7].displayCounts, 4000);
  }
}

TEST(SettingsLoad, UnusableDatenIsAFirstStartThatReadsNothingElse) {
  // Empty, a leading 2 in place of the 1, one character short of 89, and a stub whose D must not
  // count as the language.
  for (const std::string& daten : {std::string(), std::string("2") + (kExampleDaten + 1),
                                   std::string(kExampleDaten, 88), std::string("1D5")}) {
    MemoryProfile p = exampleProfile();
    p.set(kDatenName, daten);
    p.set(graphValueName(0), encodeGraph(activeGraph(), Language::English));
    Loaded l;
    // Leftovers that a first start has to replace: language, meter type and zoom.
    l.catalogue.applyLanguage(Language::German);
    l.tables.ports[0].meterType = meter::Vc506;
    l.settings.zoomFactor = 7.0f;
    load(p, l);
    EXPECT_EQ(l.result, LoadResult::FirstStart) << daten;
    EXPECT_EQ(l.catalogue.language(), Language::English);
    EXPECT_EQ(l.tables.ports[0].meterType, meter::None);
    EXPECT_TRUE(l.tables.graphs[0].slotFree);
    // Both values are stored and valid, so the counts prove they were not asked for. Indexing the
    // map with an unread name gives 0.
    EXPECT_EQ(p.reads[kFensterName], 0);
    EXPECT_EQ(p.reads[graphValueName(0)], 0);
    EXPECT_FLOAT_EQ(l.settings.zoomFactor, 1.0f);
    EXPECT_EQ(l.settings.capacity, 5000);
    EXPECT_EQ(l.tables.ring.capacity(), 5000);
    EXPECT_EQ(windowBoxValues(l.settings), firstStartBoxes(kScreen));

    // On a first start the language is chosen afterwards. The call must reach both the catalogue
    // and the settings, because the next save takes its letter and decimal mark from the settings.
    applyChosenLanguage(Language::German, l.settings, l.catalogue);
    EXPECT_EQ(l.catalogue.language(), Language::German);
    EXPECT_EQ(encodeDaten(l.settings, {}, l.settings.framePlacement).substr(0, 2), "1D");
  }
}

// --- save ---

TEST(SettingsSave, WritesLiveWindowsAndEveryValueThenLoadsBack) {
  Loaded live;
  live.settings = exampleSettings(Language::German);
  live.settings.plotHeight = 280;
  live.settings.axesInUnits = true;
  live.settings.bigTextRect = {10, 10, 200, 200};  // closed: its stored box is saved
  live.tables.ports[0].meterType = meter::Metrix35;
  live.tables.ports[1].meterType = meter::Gdm705;
  GraphRecord g = activeGraph();
  g.source[0] = 1;
  live.tables.graphs[3] = g;
  live.tables.graphs[4].colour = 2;  // free: written empty

  // The bar graph, big text and pointer meter windows are left unset here, so their boxes must
  // come from the settings; the frame placement and main frame come from the live windows and
  // replace the stored ones.
  LiveWindows windows;
  windows.framePlacement = {100, 900, 50, 650};
  windows.mainFrame = {100, 50, 800, 600};
  windows.xy = WindowBox{20, 30, 400, 300};
  MemoryProfile p;
  // An old value under the free slot 4. It has to be overwritten with an empty text, or a removed
  // curve would come back at the next start.
  p.set(graphValueName(4), "stale");
  ASSERT_TRUE(saveSettings(p, live.tables, live.settings, windows));

  EXPECT_EQ(
      p.get(kDatenName),
      "1D1500  1000   1,0 10    5000  100  900   50  650  409  280    1    1    0    0    0    0");
  EXPECT_EQ(p.get(kFensterName),
            "  100   50  800  600   10   10  200  200  460  317  716  493"
            "  563  387  819  563   20   30  400  300");
  EXPECT_EQ(p.get(graphValueName(3)), encodeGraph(g, Language::German));
  for (int s : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(p.get(graphValueName(s)), "") << s;
  EXPECT_EQ(p.get(kAxesName), "1");

  Loaded back;
  load(p, back);
  ASSERT_EQ(back.result, LoadResult::Loaded);
  EXPECT_EQ(back.settings.framePlacement, windows.framePlacement);
  EXPECT_EQ(back.settings.mainFrameRect, windows.mainFrame);
  // Comes back unchanged because 200 × 200 is above the least size and lies within the screen.
  EXPECT_EQ(back.settings.bigTextRect, live.settings.bigTextRect);
  EXPECT_EQ(back.settings.xyRect, *windows.xy);
  EXPECT_EQ(back.settings.plotHeight, 280);
  EXPECT_TRUE(back.settings.axesInUnits);
  EXPECT_EQ(back.tables.ports[1].meterType, meter::Gdm705);
  EXPECT_FALSE(back.tables.graphs[3].slotFree);
  EXPECT_FLOAT_EQ(back.tables.graphs[3].correction[0], -2.5f);
  // Not part of the stored text: it is worked out while loading from the meter at the graph's
  // first source, here the second port with 4000 counts.
  EXPECT_EQ(back.tables.graphs[3].displayCounts, 4000);
  EXPECT_TRUE(back.tables.graphs[4].slotFree);
}

TEST(SettingsSave, ReportsAFailedWrite) {
  MemoryProfile p;
  p.failWrites = true;
  Tables t;
  AppSettings s = exampleSettings(Language::English);
  EXPECT_FALSE(saveSettings(p, t, s, LiveWindows{}));
  EXPECT_EQ(p.values.size(), 12u);  // every value is still attempted
}

}  // namespace
}  // namespace vq
