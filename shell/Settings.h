#pragma once
// The persisted settings: the codec of the profile values "Daten", "Fenster" and "Kurve0".."Kurve7"
// (section "Orbanel"; layouts in docs/settings.md), the first-start values derived from the screen
// size, and the load at start-up and the save at program end.
//
// Values that do not fit their layout are never read past their end:
// - "Daten" that is empty, shorter than its 89 characters or does not begin with '1' is a first
//   start: nothing of it, of "Fenster" or of the "Kurve" values is read, every setting gets its
//   first-start value and the caller asks for the language.
// - "Fenster" that is empty or shorter than its 100 characters gives the five first-start boxes.
// - A "Kurve" value that is empty, shorter than its 48 characters, or whose sources are not port
//   digits ('0'..'3' at position 0, '0'..'3' or 'Z' at 1 and 2) leaves the slot free.
// - A field that holds no number keeps the first-start value (a correction: the record's value).
// - A zoom factor that is infinite, not a number, or too large to be written back in its five
//   characters (from 1000 or -100 on) keeps the first-start value.
// - An X-Y field whose graphs are not slots 0..7 gives the first-start axes 0 and 1.
//
// Threads: user-interface thread only (start-up and the chart view's destruction).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/Tables.h"
#include "platform/Language.h"
#include "platform/ProfileStore.h"

namespace vq {

inline constexpr const char* kProfileSection = "Orbanel";
inline constexpr const char* kDatenName = "Daten";
inline constexpr const char* kFensterName = "Fenster";
// "1" when the main frame was closed maximised, "0" otherwise; missing reads as "0".
inline constexpr const char* kMaximisedName = "Maximiert";
// "1" when the chart shows its axes in units, "0" otherwise; missing reads as "0".
inline constexpr const char* kAxesName = "Achsen";
inline constexpr std::size_t kDatenLength = 89;
inline constexpr std::size_t kFensterLength = 100;
inline constexpr std::size_t kGraphValueLength = 48;
inline constexpr int kWindowBoxCount = 5;

// "Kurve0".."Kurve7".
std::string graphValueName(int slot);

// The client area of a full-screen window: the screen without its panels and docks.
struct ScreenSize {
  int32_t width = 0;
  int32_t height = 0;
};

// mainFrameRect, bigTextRect, barGraphRect, pointerMeterRect, xyRect: the order of "Fenster".
std::array<WindowBox*, kWindowBoxCount> windowBoxes(AppSettings& settings);
std::array<WindowBox, kWindowBoxCount> windowBoxValues(const AppSettings& settings);

// --- first start ---

std::array<WindowBox, kWindowBoxCount> firstStartBoxes(ScreenSize screen);
// Every setting but the language gets its first-start value.
void applyFirstStartValues(AppSettings& settings, ScreenSize screen);

// --- codec (pure; the fuzzer and the tests call these directly) ---

// "Daten" from the settings, the port types and the frame's current normal placement.
std::string encodeDaten(const AppSettings& settings, const std::array<int8_t, kPortCount>& types,
                        const FramePlacement& placement);
// Reads "Daten" into `settings` (language first, then the numbers under that language) and the
// meter type digits into `types` (a non-digit leaves the type as it is). Returns false, changing
// nothing, when the value is a first start (see above).
bool decodeDaten(const std::string& value, AppSettings& settings,
                 std::array<int8_t, kPortCount>& types);

std::string encodeFenster(const std::array<WindowBox, kWindowBoxCount>& boxes);
// Reads the boxes into `settings` and checks each against the screen. An unusable value gives the
// first-start boxes and returns false.
bool decodeFenster(const std::string& value, ScreenSize screen, AppSettings& settings);

// The 48-character form of an active slot; "" for a free slot.
std::string encodeGraph(const GraphRecord& graph, Language lang);
// Reads a graph value into the definition fields of `graph` and makes it active (counts are the
// caller's, they need the port types). Returns false, changing nothing, when the slot stays free.
bool decodeGraph(const std::string& value, Language lang, GraphRecord& graph);

// The ring capacity clamped to kMinCapacity..kMaxCapacity.
int32_t clampCapacity(int32_t capacity);

// --- load and save ---

enum class LoadResult {
  Loaded,      // stored settings applied
  FirstStart,  // first-start values applied with English current: ask for the language, then
               // call applyChosenLanguage
  RingFailed,  // not even 2000 ring slots: the program ends with exit code 1
};

// The start-up's reading of the settings: applies the stored language before any number is read,
// the port types and their count ranges, the settings, the window boxes and the graphs (with the
// source-1 4000-count adjustment); then clamps the capacity and allocates the ring.
LoadResult loadSettings(platform::ProfileStore& store, ScreenSize screen, Tables& tables,
                        AppSettings& settings, Catalogue& catalogue);

// The first start's language choice (the dialog loop belongs to the start-up).
void applyChosenLanguage(Language lang, AppSettings& settings, Catalogue& catalogue);

// The windows as they are when the settings are saved.
struct LiveWindows {
  FramePlacement framePlacement;  // the main frame's normal placement
  WindowBox mainFrame;            // the main frame's window rectangle (normal box when maximised)
  bool mainFrameMaximised = false;
  // The current rectangle of each display window that is open; a closed one saves its stored box.
  std::optional<WindowBox> bigText, barGraph, pointerMeter, xy;
};

// Writes "Daten", "Fenster", "Maximiert", "Achsen" and the eight graph values. Returns false when a
// value could not be written (the others are still written).
bool saveSettings(platform::ProfileStore& store, const Tables& tables, const AppSettings& settings,
                  const LiveWindows& windows);

}  // namespace vq
