// Fault matrix, settings rows: profile values that are truncated, overlong, hold wrong characters
// or huge numbers. Whatever the profile holds, the start-up must get a language with its
// catalogue, window boxes on the screen, a main frame placement on the screen, a valid ring, four
// port paths, and settings the chart view can lay out and draw a measurement with; a value that
// cannot be used gives its first-start value.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "core/Playback.h"
#include "displays/ChartView.h"
#include "displays/ViewRouter.h"
#include "platform/PortPaths.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryFileSystem.h"
#include "platform/testing/MemoryProfileStore.h"
#include "platform/testing/RecordingBus.h"
#include "platform/testing/RecordingCanvas.h"
#include "platform/testing/ScriptedUi.h"
#include "shell/FrameGeometry.h"
#include "shell/OptionsModel.h"
#include "shell/Settings.h"

namespace vq {
namespace {

// Half of this screen is 512 x 352 and a quarter is 256 x 176, rounded down; these numbers return
// in the expected boxes below.
constexpr ScreenSize kScreen{1024, 705};
// The fields have fixed places: format mark at 0, language letter at 1, one meter digit per port
// at 2 to 5, update rate at 6, zoom at 12, trace-back at 18, capacity at 21, and five-character
// fields from 29 on. The cases below overwrite fields at these offsets.
constexpr const char* kExampleDaten =
    "1E1000  1000   1.0 10    5000  256  768  176  528  409  300    1    1    0    0    0    0";
// Graph on COM1 with a correction of -2.5 on its source, colour 3.
constexpr const char* kExampleGraph = "0ZZ003003 -2.5000e+000  1.0000e+000  1.0000e+000";

std::string exampleFenster() { return encodeFenster(firstStartBoxes(kScreen)); }

// Overwrites as many characters as `field` has and so keeps the length and all later offsets,
// provided the field ends within `value`. For example, with(daten, 18, " 99") changes the
// trace-back percentage alone.
std::string with(std::string value, std::size_t pos, const std::string& field) {
  return value.replace(pos, field.size(), field);
}

// Applies the replacements one after the other, each at its offset in the original layout, which
// holds because with() doesn't move anything.
std::string fields(std::string value,
                   std::initializer_list<std::pair<std::size_t, const char*>> replacements) {
  for (const auto& [pos, field] : replacements) value = with(value, pos, field);
  return value;
}

// Gives a repeatable mix of control, printable and high bytes: from 0 it runs 0, 37, 74, 111 and
// so on, wrapping at 256 (the eighth byte is 259 - 256 = 3). As 37 is odd, no byte repeats within
// the first 256.
std::string bytesFrom(unsigned char first, std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i * 37);
  return s;
}

// A running start-up's state after loadSettings.
struct Started {
  Tables tables;
  AppSettings settings;
  Catalogue catalogue;
  LoadResult result{};
  platform::PortPaths ports;
  std::string portsError;
};

// One row of the matrix: what to put into the profile, what loading must report, and an optional
// check of the values. `check` may be empty when being usable is all that can be asked.
struct SettingsCase {
  const char* name;
  std::map<std::string, std::string> values;  // over the example profile; "" removes a value
  LoadResult result;
  std::function<void(const Started&)> check;
};

// Lets a failing test print the case's name instead of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const SettingsCase& c) { return os << c.name; }

// Holds for any profile, so it checks ranges and consistency rather than particular values. An
// ASSERT here leaves only this function; the calling test goes on with its own checks.
void expectUsable(const Started& s) {
  // Without a ring the checks below have nothing to work on.
  ASSERT_NE(s.result, LoadResult::RingFailed);
  EXPECT_EQ(s.catalogue.language(), s.settings.currentLanguage);
  EXPECT_EQ(s.tables.ring.capacity(), s.settings.capacity);
  EXPECT_GE(s.settings.capacity, kMinCapacity);
  EXPECT_LE(s.settings.capacity, kMaxCapacity);
  EXPECT_EQ(s.tables.ring.count(), 0);

  const int32_t w = kScreen.width, h = kScreen.height;
  const auto firstStart = firstStartBoxes(kScreen);
  const auto boxes = windowBoxValues(s.settings);
  for (int i = 0; i < kWindowBoxCount; ++i) {
    const WindowBox& b = boxes[i];
    if (b == firstStart[i]) continue;  // these may run past the screen edge by design
    EXPECT_TRUE(b.x >= 0 && b.x <= w && b.y >= 0 && b.y <= h) << b.x << "," << b.y;
    // A width is either the fallback of half the screen, 512, or at least a tenth, 102, with the
    // right edge still on the screen. Heights follow the same rule with 352 and 70.
    EXPECT_TRUE(b.width == w / 2 || (b.width >= w / 10 && b.x + b.width <= w)) << b.width;
    EXPECT_TRUE(b.height == h / 2 || (b.height >= h / 10 && b.y + b.height <= h)) << b.height;
  }
  FrameMetrics metrics;
  metrics.fullScreenWidth = w;
  metrics.fullScreenHeight = h;
  // The stored placement is checked after it has gone through the frame's creation rule, because
  // that result is what the window gets: at least 200 wide, 100 high and inside the screen.
  const FramePlacement frame = framePlacementAtCreation(s.settings.framePlacement, metrics);
  EXPECT_TRUE(frame.left >= 0 && frame.left + 200 <= frame.right && frame.right <= w);
  EXPECT_TRUE(frame.top >= 0 && frame.top + 100 <= frame.bottom && frame.bottom <= h);

  EXPECT_TRUE(s.settings.xyGraphX >= 0 && s.settings.xyGraphX < kGraphCount);
  EXPECT_TRUE(s.settings.xyGraphY >= 0 && s.settings.xyGraphY < kGraphCount);
  for (const PortRecord& p : s.tables.ports) {
    EXPECT_TRUE(p.meterType >= meter::None && p.meterType < meter::Count);
    // The count range follows from the meter type, so a type replaced by its default must bring
    // its own range along.
    EXPECT_EQ(p.countRange, countRangeOf(p.meterType));
  }
  for (const GraphRecord& g : s.tables.graphs) {
    // Only taken slots are drawn and evaluated, so a free slot's remaining fields are not held to
    // any range.
    if (g.slotFree) continue;
    // The first source is required in a taken slot; the second and third may be kNoSource.
    ASSERT_TRUE(g.source[0] >= 0 && g.source[0] < kPortCount);
    for (int k = 1; k < 3; ++k)
      EXPECT_TRUE(g.source[k] == kNoSource || (g.source[k] >= 0 && g.source[k] < kPortCount));
    for (int32_t o : g.operation) EXPECT_TRUE(o >= op::None && o <= op::Div);
    for (int32_t o : g.correctionOp) EXPECT_TRUE(o >= op::None && o <= op::Div);
    // kNoColour is a legal value here and the upper end of the range.
    EXPECT_TRUE(g.colour >= 0 && g.colour <= kNoColour);
  }
  for (int i = 0; i < platform::kSerialPortCount; ++i) EXPECT_FALSE(s.ports.path(i).empty());

  // What is saved at the end has every field at its place and loads as the same settings.
  platform::testing::MemoryProfileStore saved;
  LiveWindows windows;
  // The placement and the main frame are handed over as live windows with their loaded values, so
  // that saving them changes nothing which the comparison below would notice.
  windows.framePlacement = s.settings.framePlacement;
  windows.mainFrame = s.settings.mainFrameRect;
  ASSERT_TRUE(saveSettings(saved, s.tables, s.settings, windows));
  const std::string daten = *saved.value(kProfileSection, kDatenName);
  // A number too wide for its field would lengthen the text and shift the fields behind it, which
  // the length reveals.
  EXPECT_EQ(daten.size(), kDatenLength) << daten;
  Started again;
  again.result = loadSettings(saved, kScreen, again.tables, again.settings, again.catalogue);
  EXPECT_EQ(again.result, LoadResult::Loaded);
  // Comparing the encoded texts instead of the floats allows for the rounding that a fixed-width
  // field brings. The middle argument is empty on both sides, so only the settings and the
  // placement are compared.
  EXPECT_EQ(encodeDaten(again.settings, {}, again.settings.framePlacement),
            encodeDaten(s.settings, {}, s.settings.framePlacement));

  // The Options dialog opens on the loaded values.
  const OptionsModel options(s.settings, s.tables.ring.capacity(), s.settings.currentLanguage);
  for (OptionsChoice c : {OptionsChoice::Zoom, OptionsChoice::Capacity, OptionsChoice::TraceBack}) {
    // Each loaded value must map to an entry of its choice, from 0 to positionCount - 1, even when
    // the profile held a number between two entries.
    EXPECT_GE(options.position(c), 0);
    EXPECT_LT(options.position(c), OptionsModel::positionCount(c));
  }
}

// The chart view lays out and draws a measurement that runs past its right edge with the loaded
// zoom factor and trace-back percentage (an overflow here is caught by the sanitizer builds).
void expectTheChartDraws(Started& s) {
  platform::testing::ScriptedUi ui;
  platform::testing::RecordingBus bus;
  ViewRouter views{bus};
  platform::testing::ManualClock clock(1042624800);
  platform::MemoryFileSystem files;
  std::atomic<bool> graphicsMode{false};
  GraphicsScreen screen{};
  bool held = false;
  // Playback and the chart view share this axis, as well as `held`, `graphicsMode` and `screen`,
  // so these must be declared before both and outlive them.
  TimeAxis axis;
  Playback playback(s.tables, s.catalogue, ui, views, clock, files,
                    PlaybackLinks{graphicsMode, screen, held, axis});
  ChartView view(ChartViewLinks{s.tables, s.settings, s.catalogue, axis, playback, held,
                                graphicsMode, screen, ui, clock});
  platform::testing::RecordingCanvas canvas;
  // The view needs its size before the first drawing, since the layout is worked out from it.
  view.onSize(600, 400, canvas);
  // Starts the measurement with the loaded rate and puts one entry into the ring, the marker in
  // slot 0 that the axis is set from next.
  s.tables.ring.reset(s.settings.updateRateMs, clock.now());
  axis.setFromMarker(s.tables.ring, 0);
  view.draw(canvas);
  // At one sample per second, 1500 of them run past the 600 wide pane and make the view trace back
  // with the loaded percentage.
  for (int i = 0; i < 1500; ++i) {
    clock.advance(std::chrono::milliseconds(1000));
    SampleRecord& r = s.tables.ring.beginSample();
    r.kind = entry::Sample;
    r.time = clock.now();
    for (int g = 0; g < kGraphCount; ++g) {
      r.graphValid[g] = !s.tables.graphs[g].slotFree;
      // A sawtooth from 0 to 1990 that falls back to 0 every 200 samples, so the curve has both
      // slopes and steep drops to draw.
      r.graphValue[g] = static_cast<float>(i % 200) * 10.0f;
    }
    s.tables.ring.advance();
    canvas.clear();
    // An update either draws the new piece itself or asks for the whole pane; in the second case
    // the test does the repaint that the window would do.
    if (view.viewUpdate(platform::msg::NewSample{}, canvas, false).invalidate) {
      canvas.clear();
      view.draw(canvas);
    }
  }
  // 1500 samples and the marker. The count must not be cut by the capacity, so even a ring loaded
  // with kMinCapacity has to hold them all.
  EXPECT_EQ(s.tables.ring.count(), 1501);
}

class StartWithAFaultySetting : public ::testing::TestWithParam<SettingsCase> {};

// Starts from a valid profile and replaces only what the case names, so any departure from the
// example comes from that value. The order matters: expectUsable wants an empty ring, and
// expectTheChartDraws fills it.
TEST_P(StartWithAFaultySetting, GivesAUsableStartWithDefaultsForUnusableValues) {
  const SettingsCase& c = GetParam();
  platform::testing::MemoryProfileStore store;
  store.seed(kProfileSection, kDatenName, kExampleDaten);
  store.seed(kProfileSection, kFensterName, exampleFenster());
  store.seed(kProfileSection, graphValueName(0), kExampleGraph);
  for (const auto& [name, value] : c.values) {
    if (value.empty())
      store.erase(kProfileSection, name);
    else
      store.seed(kProfileSection, name, value);
  }

  Started s;
  // The catalogue begins in German while the example profile asks for English, so a load that
  // forgets to switch it fails in expectUsable.
  s.catalogue.applyLanguage(Language::German);
  s.result = loadSettings(store, kScreen, s.tables, s.settings, s.catalogue);
  // Comes after loadSettings because the error text is written in the language found there.
  s.ports = platform::loadPortPaths(store, s.settings.currentLanguage, s.portsError);
  EXPECT_EQ(s.result, c.result);
  expectUsable(s);
  if (c.check) c.check(s);
  expectTheChartDraws(s);
}

// Covers only numbers and flags. Language, meter types, boxes and graphs are left out, because
// some cases expect these to survive beside first-start numbers.
bool firstStartNumbers(const AppSettings& s) {
  AppSettings first;
  applyFirstStartValues(first, kScreen);
  return s.updateRateMs == first.updateRateMs && s.zoomFactor == first.zoomFactor &&
         s.traceBackPercent == first.traceBackPercent && s.capacity == first.capacity &&
         s.framePlacement == first.framePlacement && s.chartPaneWidth == first.chartPaneWidth &&
         s.plotHeight == first.plotHeight && s.showTime == first.showTime &&
         s.xyGraphX == first.xyGraphX && s.xyGraphY == first.xyGraphY;
}

void expectTheExample(const Started& s) {
  EXPECT_EQ(s.settings.currentLanguage, Language::English);
  EXPECT_EQ(s.tables.ports[0].meterType, meter::Metrix35);
  EXPECT_EQ(s.settings.updateRateMs, 1000);
  EXPECT_EQ(s.settings.capacity, 5000);
  EXPECT_EQ(s.settings.plotHeight, 300);
  EXPECT_EQ(s.settings.xyGraphY, 1);
}

// Each entry gives a case name, the profile values to replace, the expected load result and a
// check. An unusable field usually leaves the load at Loaded and falls back on its own; only a bad
// format mark turns the whole load into a first start.
std::vector<SettingsCase> settingsCases() {
  const std::string daten = kExampleDaten;
  const std::string fenster = exampleFenster();
  return {
      // --- Daten ---
      {"DatenOverlongKeepsItsFields",
       {{kDatenName, daten + std::string(5000, '9')}},
       LoadResult::Loaded,
       expectTheExample},
      {"DatenWithANumberTooLongForItsFieldShiftsTheLaterOnes",
       {{kDatenName, daten.substr(0, 6) + " 100000" + daten.substr(12)}},
       LoadResult::Loaded,
       [](const Started& s) {
         EXPECT_EQ(s.settings.updateRateMs, 10000);  // five digits of six
         EXPECT_EQ(s.settings.capacity, 5000);       // blanks before a field absorb the shift
       }},
      {"DatenWithLettersInEveryNumberGivesFirstStartNumbers",
       {{kDatenName, "1Exyzw" + std::string(83, 'x')}},
       LoadResult::Loaded,
       [](const Started& s) {
         // The language letter is still read although the numbers behind it are letters, so a bad
         // number does not discard its neighbours.
         EXPECT_TRUE(firstStartNumbers(s.settings));
         EXPECT_EQ(s.settings.currentLanguage, Language::English);
         EXPECT_EQ(s.tables.ports[0].meterType, meter::None);
       }},
      {"DatenWithBinaryBytesAndNuls",
       {{kDatenName, "1D" + bytesFrom(0, 87)}},
       LoadResult::Loaded,
       [](const Started& s) { EXPECT_EQ(s.catalogue.language(), Language::German); }},
      {"DatenWithTheOtherLanguagesDecimalSeparator",
       {{kDatenName, with(daten, 12, "   2,5")}},
       LoadResult::Loaded,
       [](const Started& s) {
         EXPECT_EQ(s.settings.zoomFactor, 2.0f);  // the comma ends the number under English
         EXPECT_EQ(s.settings.traceBackPercent, 10);
       }},
      {"DatenWithHugeNumbers",
       {{kDatenName, fields(daten, {{2, "5555"},
                                    {6, " 99999"},
                                    {12, " 9e+99"},
                                    {18, " 99"},
                                    {21, " 9999999"},
                                    {29, " 9999"},
                                    {34, " 9999"},
                                    {39, " 9999"},
                                    {44, " 9999"},
                                    {49, " 9999"},
                                    {54, " 9999"},
                                    {59, " 9999"},
                                    {64, " 9999"}})}},
       LoadResult::Loaded,
       [](const Started& s) {
         EXPECT_EQ(s.settings.updateRateMs, 1000);  // no such rate
         EXPECT_EQ(s.settings.zoomFactor, 1.0f);    // infinite
         EXPECT_EQ(s.settings.traceBackPercent, 99);
         // A number out of range is handled per setting: the capacity is limited to its nearest
         // bound, while the rate and the zoom factor go back to their first-start values.
         EXPECT_EQ(s.settings.capacity, kMaxCapacity);
         EXPECT_EQ(s.tables.ports[0].meterType, meter::Gdm705);
         // Any number other than zero turns the time on, 9999 included.
         EXPECT_TRUE(s.settings.showTime);
         EXPECT_EQ(s.settings.xyGraphX, 0);  // 9999 names no graph pair
         EXPECT_EQ(s.settings.xyGraphY, 1);
       }},
      {"DatenWithNegativeAndNotANumberValues",
       {{kDatenName, fields(daten, {{6, " -9999"},
                                    {12, "   nan"},
                                    {18, " -9"},
                                    {21, "   -1000"},
                                    {29, " -999"},
                                    {34, " -999"},
                                    {39, " -999"},
                                    {44, " -999"},
                                    {49, " -999"},
                                    {54, " -999"},
                                    {59, " -999"},
                                    {64, " -999"}})}},
       LoadResult::Loaded,
       [](const Started& s) {
         EXPECT_EQ(s.settings.updateRateMs, 1000);
         EXPECT_EQ(s.settings.zoomFactor, 1.0f);  // not a number
         // The negative percentage is kept as read, so the chart has to lay out with it in
         // expectTheChartDraws.
         EXPECT_EQ(s.settings.traceBackPercent, -9);
         EXPECT_EQ(s.settings.capacity, kMinCapacity);
         EXPECT_EQ(s.settings.xyGraphY, 1);
       }},
      {"DatenWithAZoomFactorTooWideForItsField",
       {{kDatenName, with(daten, 12, " 03203")}},
       LoadResult::Loaded,
       [](const Started& s) {
         // 3203 is refused, while the trace-back field right behind it is still read as 10.
         EXPECT_EQ(s.settings.zoomFactor, 1.0f);
         EXPECT_EQ(s.settings.traceBackPercent, 10);
       }},
      {"DatenNotStartingWithTheFormatMarkIsAFirstStart",
       {{kDatenName, "2" + daten.substr(1)}},
       LoadResult::FirstStart,
       [](const Started& s) {
         EXPECT_TRUE(firstStartNumbers(s.settings));
         EXPECT_EQ(windowBoxValues(s.settings), firstStartBoxes(kScreen));
         // The seeded graph value is valid, yet a first start ignores it along with the numbers
         // and boxes.
         EXPECT_TRUE(s.tables.graphs[0].slotFree);
       }},
      // --- Fenster ---
      {"FensterOverlongKeepsItsBoxes",
       {{kFensterName, fenster + std::string(3000, '7')}},
       LoadResult::Loaded,
       [](const Started& s) { EXPECT_EQ(s.settings.mainFrameRect, firstStartBoxes(kScreen)[0]); }},
      {"FensterOfLettersGivesFirstStartBoxes",
       {{kFensterName, std::string(100, 'x')}},
       LoadResult::Loaded,
       [](const Started& s) {
         EXPECT_EQ(s.settings.mainFrameRect, firstStartBoxes(kScreen)[0]);
         EXPECT_EQ(s.settings.bigTextRect, firstStartBoxes(kScreen)[1]);
       }},
      {"FensterWithBinaryBytes", {{kFensterName, bytesFrom(3, 100)}}, LoadResult::Loaded, {}},
      {"FensterWithHugeNumbersIsKeptOnTheScreen",
       {{kFensterName, std::string(20 * 5, '9')}},
       LoadResult::Loaded,
       [](const Started& s) {
         // Each five-character field reads 99999, which fits nowhere, so the box becomes the
         // centred default: a quarter of the screen in from the left and top, and half of it in
         // size.
         EXPECT_EQ(s.settings.xyRect, (WindowBox{256, 176, 512, 352}));
       }},
      {"FensterWithNegativeNumbersIsKeptOnTheScreen",
       {{kFensterName,
         [] {
           std::string v;
           for (int i = 0; i < 20; ++i) v += " -999";
           return v;
         }()}},
       LoadResult::Loaded,
       [](const Started& s) {
         // Negative numbers end in the same centred box as the huge ones above.
         EXPECT_EQ(s.settings.barGraphRect, (WindowBox{256, 176, 512, 352}));
       }},
      // --- Kurve ---
      {"GraphValueOverlongKeepsItsFields",
       {{graphValueName(0), std::string(kExampleGraph) + std::string(2000, '5')}},
       LoadResult::Loaded,
       [](const Started& s) {
         ASSERT_FALSE(s.tables.graphs[0].slotFree);
         EXPECT_EQ(s.tables.graphs[0].correction[0], -2.5f);
         EXPECT_EQ(s.tables.graphs[0].colour, 3);
       }},
      {"GraphValueWithWrongCharactersGivesDefaultOperatorsAndColour",
       {{graphValueName(1), "1Z3!#x?%*" + std::string(39, '#')}},
       LoadResult::Loaded,
       [](const Started& s) {
         const GraphRecord& g = s.tables.graphs[1];
         ASSERT_FALSE(g.slotFree);
         // The value starts with 1Z3: source 1 is taken, Z stands for no source, and 3 is taken as
         // the third. The unreadable characters behind them cost only the operators and the
         // colour, not the slot.
         EXPECT_EQ(g.source[1], kNoSource);
         EXPECT_EQ(g.source[2], 3);
         EXPECT_EQ(g.operation[0], op::None);
         EXPECT_EQ(g.correctionOp[2], op::None);
         EXPECT_EQ(g.colour, kNoColour);
         EXPECT_EQ(g.correction[0], 1.0f);  // no number: the record's value
       }},
      {"GraphValueWithAnUnknownSourceLeavesTheSlotFree",
       {{graphValueName(2), "7" + std::string(kExampleGraph).substr(1)},
        {graphValueName(3), std::string(48, '\xFF')}},
       LoadResult::Loaded,
       [](const Started& s) {
         // The first source decides whether a slot is used: 7 names no port and neither does the
         // byte 0xFF, so both slots stay free.
         EXPECT_TRUE(s.tables.graphs[2].slotFree);
         EXPECT_TRUE(s.tables.graphs[3].slotFree);
       }},
      {"GraphValueWithHugeCorrections",
       {{graphValueName(4), "0ZZ001003  9.9999e+999 -9.9999e+999          nan"}},
       LoadResult::Loaded,
       [](const Started& s) {
         const GraphRecord& g = s.tables.graphs[4];
         ASSERT_FALSE(g.slotFree);
         // Unlike the zoom factor, corrections are kept as read, whether infinite or not a number,
         // and expectUsable has to save and load them in that state.
         EXPECT_TRUE(std::isinf(g.correction[0]) && g.correction[0] > 0);
         EXPECT_TRUE(std::isinf(g.correction[1]) && g.correction[1] < 0);
         EXPECT_TRUE(std::isnan(g.correction[2]));
       }},
      // --- Ports ---
      {"PortsWithARawNulKeepsTheDefaultAndNamesTheEntry",
       {{platform::kPortPathsValue, std::string("1=/dev/ttyUSB0\0/x;2=/dev/ttyACM0", 32)}},
       LoadResult::Loaded,
       [](const Started& s) {
         // The explicit length of 32 in the input keeps the NUL and the rest of the literal in the
         // string. Port 1 is path(0), which stays at its default, while the entry after the
         // semicolon is still used.
         EXPECT_EQ(s.ports.path(0), "/dev/ttyS0");
         EXPECT_EQ(s.ports.path(1), "/dev/ttyACM0");
         // rfind with position 0 matches only at the start, so this compares the beginning of the
         // message.
         EXPECT_EQ(s.portsError.rfind("Unusable entry in the saved setting \"Ports\" skipped: ", 0),
                   0u)
             << s.portsError;
       }},
      {"PortsWithWrongCharactersAndHugePortNumbers",
       {{platform::kPortPathsValue, "9=/dev/x;1=%ZZ;;4=;22=/dev/y;3=/dev/tty%53%31"}},
       LoadResult::Loaded,
       [](const Started& s) {
         EXPECT_EQ(s.ports.path(0), "/dev/ttyS0");
         // %53%31 decodes to S1, which makes port 3 /dev/ttyS1; the entry is accepted although the
         // ones before it were not.
         EXPECT_EQ(s.ports.path(2), "/dev/ttyS1");
         // "4=" has no path, so port 4 keeps its default.
         EXPECT_EQ(s.ports.path(3), "/dev/ttyS3");
         EXPECT_EQ(std::count(s.portsError.begin(), s.portsError.end(), '\n'), 3);
       }},
      {"PortsOverlong",
       {{platform::kPortPathsValue, "2=/dev/" + std::string(100000, 'p') + ";1=/dev/ttyUSB1"}},
       LoadResult::Loaded,
       [](const Started& s) {
         // The path is stored whole: 5 characters of "/dev/" and 100000 of filling.
         EXPECT_EQ(s.ports.path(1).size(), 100005u);
         EXPECT_EQ(s.ports.path(0), "/dev/ttyUSB1");
         EXPECT_TRUE(s.portsError.empty());
       }},
  };
}

// The case's name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Values, StartWithAFaultySetting, ::testing::ValuesIn(settingsCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every cut of a stored value.
TEST(StartWithATruncatedSetting, EveryLengthGivesAUsableStart) {
  const std::string daten = kExampleDaten;
  const std::string fenster = exampleFenster();
  // Runs from the empty text up to one character short of the full one. Each cut must give a
  // complete first start, even where the missing end touches only the last field.
  for (std::size_t n = 0; n < daten.size(); ++n) {
    platform::testing::MemoryProfileStore store;
    store.seed(kProfileSection, kDatenName, daten.substr(0, n));
    store.seed(kProfileSection, kFensterName, fenster);
    store.seed(kProfileSection, graphValueName(0), kExampleGraph);
    // No language is applied beforehand here, so loadSettings alone must bring the catalogue in
    // line with the settings; expectUsable compares the two.
    Started s;
    s.result = loadSettings(store, kScreen, s.tables, s.settings, s.catalogue);
    EXPECT_EQ(s.result, LoadResult::FirstStart) << n;
    expectUsable(s);
    EXPECT_TRUE(firstStartNumbers(s.settings)) << n;
    EXPECT_TRUE(s.tables.graphs[0].slotFree) << n;
  }
  for (std::size_t n = 0; n < fenster.size(); ++n) {
    platform::testing::MemoryProfileStore store;
    store.seed(kProfileSection, kDatenName, kExampleDaten);
    store.seed(kProfileSection, kFensterName, fenster.substr(0, n));
    Started s;
    s.result = loadSettings(store, kScreen, s.tables, s.settings, s.catalogue);
    // A cut window value affects only the boxes: the numbers come from an intact value, so this is
    // not a first start.
    EXPECT_EQ(s.result, LoadResult::Loaded) << n;
    expectUsable(s);
    EXPECT_EQ(windowBoxValues(s.settings), firstStartBoxes(kScreen)) << n;
  }
  for (std::size_t n = 0; n < std::string(kExampleGraph).size(); ++n) {
    platform::testing::MemoryProfileStore store;
    store.seed(kProfileSection, kDatenName, kExampleDaten);
    // Lengths 0 to 47 of the 48 characters are tried. Slot 5 stays free for each of them, even
    // when all sources are readable and only the last correction is cut.
    store.seed(kProfileSection, graphValueName(5), std::string(kExampleGraph).substr(0, n));
    Started s;
    s.result = loadSettings(store, kScreen, s.tables, s.settings, s.catalogue);
    expectUsable(s);
    EXPECT_TRUE(s.tables.graphs[5].slotFree) << n;
  }
}

// Inputs on which the fuzz targets failed, kept in tests/data/fuzz/<target>/ and cut into values
// as the targets cut them.
std::string fuzzFinding(const std::string& name) {
  // The folder comes from the build: __FILE__ may be relative to wherever the compiler ran.
  std::ifstream in(std::string(VQ_TEST_DATA_DIR) + "/fuzz/" + name, std::ios::binary);
  // A missing file is reported here, but the function still returns, with an empty string that the
  // calling test then works on.
  EXPECT_TRUE(in.good()) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SettingsFuzzFindings, ZoomTooWideForItsFieldIsNotTakenAndTheSavedValueKeepsItsLayout) {
  const std::string input = fuzzFinding("settings/zoom-too-wide-for-its-field");
  std::string parts[3];  // "Daten", "Fenster", "Kurve0"; missing ones stay empty
  std::size_t from = 0;
  // Cuts at the first two newlines only; the third part takes the rest, newlines included. With
  // "a\nb" the parts are "a", "b" and an empty one: after "b", `from` is 4, past the size of 3,
  // and the loop ends.
  for (int i = 0; i < 3 && from <= input.size(); ++i) {
    const std::size_t nl = i < 2 ? input.find('\n', from) : std::string::npos;
    const std::size_t to = nl == std::string::npos ? input.size() : nl;
    parts[i] = input.substr(from, to - from);
    from = to + 1;
  }
  platform::testing::MemoryProfileStore store;
  store.seed(kProfileSection, kDatenName, parts[0]);
  store.seed(kProfileSection, kFensterName, parts[1]);
  store.seed(kProfileSection, graphValueName(0), parts[2]);
  Started s;
  s.result = loadSettings(store, kScreen, s.tables, s.settings, s.catalogue);
  // The remaining checks only mean something if the file's first part was accepted as stored
  // settings and not replaced by a first start.
  ASSERT_EQ(s.result, LoadResult::Loaded);
  EXPECT_EQ(s.settings.zoomFactor, 1.0f);    // "03203"
  EXPECT_EQ(s.settings.updateRateMs, 1000);  // 10004 is no rate of the menu
  expectUsable(s);
}

TEST(SettingsFuzzFindings, RawNulInAPortPathSkipsTheEntry) {
  const std::string value = fuzzFinding("portpaths/raw-nul-in-path");
  // Makes sure the NUL survived storage and reading; without it the test would pass over an
  // ordinary path.
  ASSERT_NE(value.find('\0'), std::string::npos);
  std::string error;
  const platform::PortPaths paths = platform::decodePortPaths(value, Language::German, error);
  EXPECT_EQ(paths.path(0), "/dev/ttyS0");
  // The second port has its default as well, so skipping the entry must leave the other ports
  // usable.
  EXPECT_EQ(paths.path(1), "/dev/ttyS1");
  EXPECT_EQ(error.rfind(
                "Unbrauchbarer Eintrag in der gespeicherten Einstellung \"Ports\" übergangen: ", 0),
            0u);
}

}  // namespace
}  // namespace vq
