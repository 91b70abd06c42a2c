/*
 * Converts the settings, window boxes and graph definitions to fixed-width text values and back,
 * and runs the load at start-up and the save at the end. The decoders read each field at a fixed
 * offset, so the widths in the encoders and the offsets in the decoders must change together. The
 * language letter in "Daten" governs how the decimal numbers of "Daten" and of the graph values
 * are written and read, so it is settled before them. Loading fills in first-start values and then
 * overlays what the profile holds.
 */
#include "shell/Settings.h"

#include <cmath>
#include <cstdarg>

#include "acquisition/UpdateRate.h"
#include "core/GraphDefinition.h"
#include "core/MeterTable.h"
#include "platform/NumberFormat.h"

namespace vq {

namespace {

__attribute__((format(printf, 3, 4))) void appendf(std::string& out, Language lang,
                                                   const char* format, ...) {
  char buf[64];
  std::va_list args;
  va_start(args, format);
  const int n = platform::formatTextV(buf, sizeof buf, lang, format, args);
  va_end(args);
  // A text of 64 characters or more is cut to the 63 that fit beside the terminator; a result of
  // zero or less appends nothing.
  if (n > 0) out.append(buf, static_cast<std::size_t>(n) < sizeof buf ? n : sizeof buf - 1);
}

// Integers read the same in both languages.
// One integer field read with the given scanf format at a position inside the value; the value
// keeps `target` when the field holds no number.
void scanInt(const std::string& value, std::size_t pos, const char* format, int32_t& target) {
  int v = 0;
  if (pos < value.size() &&
      platform::scanText(value.c_str() + pos, Language::English, format, &v) == 1) {
    target = v;
  }
}

bool isPortDigit(char c) { return c >= '0' && c <= '3'; }

// The fallback stands in for a value that has no digit in the layout: digitOr(7, 5, '8') gives
// '8'.
char digitOr(int32_t v, int32_t max, char fallback) {
  return (v >= 0 && v <= max) ? static_cast<char>('0' + v) : fallback;
}

// Takes 64-bit operands so that products such as 4 * w do not overflow before the division, which
// drops the fraction: quot(1366, 4) is 341.
int32_t quot(int64_t a, int64_t b) { return static_cast<int32_t>(a / b); }

// Needs at least two characters, so callers test usableDaten first. A letter other than 'D' means
// English.
Language datenLanguage(const std::string& value) {
  return value[1] == 'D' ? Language::German : Language::English;
}

// Infinity and not-a-number break the chart's arithmetic, and a value that " %5.1f" writes in more
// than five characters would shift every later field at the next save.
bool fitsZoomField(float zoom) {
  // The width test below would not catch infinity, since "  inf" is also five characters.
  if (!std::isfinite(zoom)) return false;
  char buf[32];
  // 999.9 fills the five characters and passes; 999.96 rounds to "1000.0", six characters, and is
  // refused.
  return platform::formatText(buf, sizeof buf, Language::English, "%5.1f",
                              static_cast<double>(zoom)) == 5;
}

bool usableDaten(const std::string& value) {
  // The length is tested first, so an empty value is not indexed. Longer values are accepted and
  // their tail is ignored.
  return value.size() >= kDatenLength && value[0] == '1';
}

}  // namespace

std::string graphValueName(int slot) { return "Kurve" + std::to_string(slot); }

// The pointers lead into `s` and are valid only while it lives. The order must match
// windowBoxValues and firstStartBoxes, which are paired with it by index.
std::array<WindowBox*, kWindowBoxCount> windowBoxes(AppSettings& s) {
  return {&s.mainFrameRect, &s.bigTextRect, &s.barGraphRect, &s.pointerMeterRect, &s.xyRect};
}

std::array<WindowBox, kWindowBoxCount> windowBoxValues(const AppSettings& s) {
  return {s.mainFrameRect, s.bigTextRect, s.barGraphRect, s.pointerMeterRect, s.xyRect};
}

std::array<WindowBox, kWindowBoxCount> firstStartBoxes(ScreenSize screen) {
  const int64_t w = screen.width;
  const int64_t h = screen.height;
  // On a 1920 by 1080 screen the main frame gets 480, 270, 960, 540. The pointer meter then starts
  // at 1056 with width 1536 and so runs past the right edge.
  const int32_t x = quot(w, 4), y = quot(h, 4), cx = quot(w, 2), cy = quot(h, 2);
  return {{
      {x, y, cx, cy},
      {x + quot(w, 10), y + quot(h, 10), cx + quot(w, 10), cy + quot(h, 10)},
      {x + quot(w, 5), y + quot(h, 5), cx + quot(w, 5), cy + quot(h, 5)},
      {x + quot(3 * w, 10), y + quot(3 * h, 10), cx + quot(3 * w, 10), cy + quot(3 * h, 10)},
      // The X-Y window's position steps by 2/5 but its size by 3/10.
      {x + quot(2 * w, 5), y + quot(2 * h, 5), cx + quot(3 * w, 10), cy + quot(3 * h, 10)},
  }};
}

void applyFirstStartValues(AppSettings& s, ScreenSize screen) {
  const int64_t w = screen.width;
  const int64_t h = screen.height;
  s.updateRateMs = 1000;
  s.zoomFactor = 1.0f;
  s.traceBackPercent = 10;
  s.capacity = 5000;
  // The order is left, right, top, bottom, as edges and not sizes: 480, 1440, 270, 810 on a 1920
  // by 1080 screen.
  s.framePlacement = {quot(w, 4), quot(w, 4) + quot(w, 2), quot(h, 4), quot(h, 4) + quot(h, 2)};
  s.chartPaneWidth = quot(4 * w, 10);
  s.plotHeight = 0;
  s.showTime = true;
  s.axesInUnits = false;
  s.xyGraphX = 0;
  s.xyGraphY = 1;
  const auto boxes = firstStartBoxes(screen);
  const auto targets = windowBoxes(s);
  for (int i = 0; i < kWindowBoxCount; ++i) *targets[i] = boxes[i];
}

std::string encodeDaten(const AppSettings& s, const std::array<int8_t, kPortCount>& types,
                        const FramePlacement& placement) {
  const Language lang = s.currentLanguage;
  std::string out = "1";
  out += lang == Language::English ? 'E' : 'D';
  // A type outside the meter table is written as '0', which keeps the digits one per port and the
  // later offsets in place.
  for (int8_t t : types) out += digitOr(t, meter::Count - 1, '0');
  appendf(out, lang, " %5d", static_cast<int>(s.updateRateMs));
  appendf(out, lang, " %5.1f", static_cast<double>(s.zoomFactor));
  appendf(out, lang, " %2d", static_cast<int>(s.traceBackPercent));
  appendf(out, lang, " %7d", static_cast<int>(s.capacity));
  // The text before this is 29 characters long and twelve fields of five bring it to 89, the
  // length usableDaten demands. The four closing zeros are not read back but are needed for that
  // length. The two X-Y graphs share one field: X 2 and Y 5 give 21.
  for (int32_t v :
       {placement.left, placement.right, placement.top, placement.bottom, s.chartPaneWidth,
        s.plotHeight, s.showTime ? 1 : 0, s.xyGraphX * 8 + s.xyGraphY, 0, 0, 0, 0}) {
    appendf(out, lang, " %4d", static_cast<int>(v));
  }
  return out;
}

bool decodeDaten(const std::string& value, AppSettings& s, std::array<int8_t, kPortCount>& types) {
  if (!usableDaten(value)) return false;
  const Language lang = datenLanguage(value);
  s.currentLanguage = lang;
  for (int p = 0; p < kPortCount; ++p) {
    const char c = value[2 + p];
    // A digit without a row in the meter table leaves the caller's type standing, as a non-digit
    // does.
    if (c == '0' || (c > '0' && c <= '9' && meterRow(c - '0') != nullptr))
      types[p] = static_cast<int8_t>(c - '0');
  }
  // Only the eight periods of the rate menu can be run; any other would leave Start failing with
  // "No Timer init" until the user picks a rate.
  int32_t rate = s.updateRateMs;
  scanInt(value, 7, "%5d", rate);
  s.updateRateMs = rateRow(rate) != nullptr ? rate : 1000;
  float zoom = 0.0f;
  // Scanned under the stored language because the decimal separator depends on it; the integer
  // fields do not.
  if (platform::scanText(value.c_str() + 13, lang, "%5f", &zoom) == 1 && fitsZoomField(zoom))
    s.zoomFactor = zoom;
  scanInt(value, 19, "%2d", s.traceBackPercent);
  scanInt(value, 22, "%7d", s.capacity);
  scanInt(value, 30, "%4d", s.framePlacement.left);
  scanInt(value, 35, "%4d", s.framePlacement.right);
  scanInt(value, 40, "%4d", s.framePlacement.top);
  scanInt(value, 45, "%4d", s.framePlacement.bottom);
  scanInt(value, 50, "%4d", s.chartPaneWidth);
  scanInt(value, 55, "%4d", s.plotHeight);
  int32_t show = s.showTime ? 1 : 0;
  scanInt(value, 60, "%4d", show);
  // Only the lowest bit counts, so 3 shows the time and 2 does not.
  s.showTime = (show & 1) != 0;
  int32_t xy = s.xyGraphX * 8 + s.xyGraphY;
  scanInt(value, 65, "%4d", xy);
  // The X-Y display indexes the graph table with these.
  if (xy >= 0 && xy < kGraphCount * 8) {
    s.xyGraphX = xy / 8;
    s.xyGraphY = xy % 8;
  } else {
    s.xyGraphX = 0;
    s.xyGraphY = 1;
  }
  return true;
}

std::string encodeFenster(const std::array<WindowBox, kWindowBoxCount>& boxes) {
  std::string out;
  for (const WindowBox& b : boxes) {
    // Five boxes of four fields, each a blank and four digits, make the 100 characters
    // decodeFenster requires.
    for (int32_t v : {b.x, b.y, b.width, b.height})
      appendf(out, Language::English, " %4d", static_cast<int>(v));
  }
  return out;
}

bool decodeFenster(const std::string& value, ScreenSize screen, AppSettings& s) {
  const auto defaults = firstStartBoxes(screen);
  const auto targets = windowBoxes(s);
  // The defaults go in before the length check, so they stand both for a value that is too short
  // and for a single field without a number.
  for (int i = 0; i < kWindowBoxCount; ++i) *targets[i] = defaults[i];
  if (value.size() < kFensterLength) return false;
  const int64_t w = screen.width;
  const int64_t h = screen.height;
  for (int i = 0; i < kWindowBoxCount; ++i) {
    WindowBox& b = *targets[i];
    // A box takes 20 characters. These offsets point at the blank before each number, which the
    // scan skips, while those in decodeDaten point just past it.
    const std::size_t at = static_cast<std::size_t>(i) * 20;
    scanInt(value, at, "%4d", b.x);
    scanInt(value, at + 5, "%4d", b.y);
    scanInt(value, at + 10, "%4d", b.width);
    scanInt(value, at + 15, "%4d", b.height);
    // The position is checked first, then the size, then the far edge. Once the width is at most
    // w, moving the box in cannot make x negative: x 1056 with width 1536 on a 1920 screen becomes
    // x 384.
    if (b.x < 0 || b.x > w) b.x = quot(w, 4);
    if (b.y < 0 || b.y > h) b.y = quot(h, 4);
    // A box that runs past the right or bottom edge is moved in with its size: shrinking it
    // there lost the first-start size of the display windows whose boxes run past the edge.
    if (b.width < quot(w, 10) || b.width > w) b.width = quot(w, 2);
    // The sum is taken in 64 bits because the stored numbers are added before they are known to
    // fit together.
    if (b.x + int64_t{b.width} > w) b.x = static_cast<int32_t>(w - b.width);
    if (b.height < quot(h, 10) || b.height > h) b.height = quot(h, 2);
    if (b.y + int64_t{b.height} > h) b.y = static_cast<int32_t>(h - b.height);
  }
  return true;
}

std::string encodeGraph(const GraphRecord& g, Language lang) {
  if (g.slotFree) return {};
  std::string out;
  // A source that is no port is written as 'Z'; at position 0 that drops the graph on reading.
  for (int k = 0; k < 3; ++k) out += digitOr(g.source[k], kPortCount - 1, 'Z');
  for (int32_t v : g.operation) out += digitOr(v, op::Div, '0');
  for (int32_t v : g.correctionOp) out += digitOr(v, op::Div, '0');
  // Colours 6 and 7 trade places in the stored text and decodeGraph swaps them back; a colour
  // outside 0 to 7 becomes '8', which reads as no colour.
  out += g.colour == 6 ? '7' : g.colour == 7 ? '6' : digitOr(g.colour, 5, '8');
  // Nine characters stand before this, and three fields of thirteen complete the 48.
  for (float c : g.correction) appendf(out, lang, " %12.4e", static_cast<double>(c));
  return out;
}

bool decodeGraph(const std::string& value, Language lang, GraphRecord& g) {
  // The tests for a bad value all come before the first assignment, so a refused value leaves `g`
  // as it was.
  if (value.size() < kGraphValueLength || !isPortDigit(value[0])) return false;
  for (int k = 1; k < 3; ++k) {
    if (value[k] != 'Z' && !isPortDigit(value[k])) return false;
  }
  for (int k = 0; k < 3; ++k) g.source[k] = value[k] == 'Z' ? kNoSource : value[k] - '0';
  auto opAt = [&](std::size_t pos) {
    const char c = value[pos];
    return (c >= '0' && c <= '4') ? int32_t{c - '0'} : op::None;
  };
  g.operation[0] = opAt(3);
  g.operation[1] = opAt(4);
  for (int k = 0; k < 3; ++k) g.correctionOp[k] = opAt(5 + k);
  const char c = value[8];
  g.colour = (c >= '0' && c <= '5') ? c - '0' : c == '6' ? 7 : c == '7' ? 6 : kNoColour;
  // Starts from the record's own values: the scan stops at the first field that is no number, and
  // that correction and the ones after it keep what they had.
  float corr[3] = {g.correction[0], g.correction[1], g.correction[2]};
  platform::scanText(value.c_str() + 10, lang, "%12e %12e %12e", &corr[0], &corr[1], &corr[2]);
  for (int k = 0; k < 3; ++k) g.correction[k] = corr[k];
  g.slotFree = false;
  return true;
}

int32_t clampCapacity(int32_t capacity) {
  if (capacity > kMaxCapacity) return kMaxCapacity;
  if (capacity < kMinCapacity) return kMinCapacity;
  return capacity;
}

void applyChosenLanguage(Language lang, AppSettings& settings, Catalogue& catalogue) {
  catalogue.applyLanguage(lang);
  settings.currentLanguage = lang;
}

LoadResult loadSettings(platform::ProfileStore& store, ScreenSize screen, Tables& tables,
                        AppSettings& settings, Catalogue& catalogue) {
  const std::string daten = store.read(kProfileSection, kDatenName);
  // Must come before the decoders, which leave a setting alone when its field is unusable; what
  // stands here is then the result.
  applyFirstStartValues(settings, screen);
  LoadResult result = LoadResult::Loaded;
  if (usableDaten(daten)) {
    // Every number below is read under the language the settings were written in.
    applyChosenLanguage(datenLanguage(daten), settings, catalogue);
    std::array<int8_t, kPortCount> types{};
    // Seeded from the tables so that a port whose digit is refused keeps its present type.
    for (int p = 0; p < kPortCount; ++p) types[p] = tables.ports[p].meterType;
    decodeDaten(daten, settings, types);
    for (int p = 0; p < kPortCount; ++p) {
      tables.ports[p].meterType = types[p];
      // The count range follows from the type and must be renewed with it; the graphs below take
      // their counts from the same types.
      tables.ports[p].countRange = countRangeOf(types[p]);
    }
    decodeFenster(store.read(kProfileSection, kFensterName), screen, settings);
    settings.mainFrameMaximised = store.read(kProfileSection, kMaximisedName) == "1";
    settings.axesInUnits = store.read(kProfileSection, kAxesName) == "1";
    for (int s = 0; s < kGraphCount; ++s) {
      GraphRecord& g = tables.graphs[s];
      if (!decodeGraph(store.read(kProfileSection, graphValueName(s)), settings.currentLanguage,
                       g)) {
        // decodeGraph does not touch a refused record, so the slot has to be freed here.
        g.slotFree = true;
        continue;
      }
      // source[0] is a valid port index here, because decodeGraph refuses 'Z' at position 0.
      g.displayCounts = countRangeOf(tables.ports[g.source[0]].meterType);
      g.sourceCounts = g.displayCounts;
    }
  } else {
    applyChosenLanguage(Language::English, settings, catalogue);
    for (PortRecord& p : tables.ports) {
      p.meterType = meter::None;
      p.countRange = countRangeOf(meter::None);
    }
    for (GraphRecord& g : tables.graphs) g.slotFree = true;
    result = LoadResult::FirstStart;
  }
  // Runs for both outcomes, once port types and graphs are final.
  adjust4000CountsSourceOne(tables);
  settings.capacity = clampCapacity(settings.capacity);
  if (!tables.ring.allocate(settings.capacity)) return LoadResult::RingFailed;
  // The ring may have fallen back to fewer slots than asked for, so the setting takes the real
  // number.
  settings.capacity = tables.ring.capacity();
  return result;
}

bool saveSettings(platform::ProfileStore& store, const Tables& tables, const AppSettings& settings,
                  const LiveWindows& windows) {
  std::array<int8_t, kPortCount> types{};
  for (int p = 0; p < kPortCount; ++p) types[p] = tables.ports[p].meterType;
  // The frame placement comes from the live window, not from `settings`, whose copy may be out of
  // date.
  bool ok = store.write(kProfileSection, kDatenName,
                        encodeDaten(settings, types, windows.framePlacement));
  const std::array<WindowBox, kWindowBoxCount> boxes = {
      windows.mainFrame, windows.bigText.value_or(settings.bigTextRect),
      windows.barGraph.value_or(settings.barGraphRect),
      windows.pointerMeter.value_or(settings.pointerMeterRect),
      windows.xy.value_or(settings.xyRect)};
  ok = store.write(kProfileSection, kFensterName, encodeFenster(boxes)) && ok;
  ok = store.write(kProfileSection, kMaximisedName, windows.mainFrameMaximised ? "1" : "0") && ok;
  ok = store.write(kProfileSection, kAxesName, settings.axesInUnits ? "1" : "0") && ok;
  for (int s = 0; s < kGraphCount; ++s) {
    // A free slot is written as empty text, which replaces an old definition and loads as free
    // again. The language must be the one encodeDaten stored, or the corrections would be read
    // with the wrong decimal separator.
    ok = store.write(kProfileSection, graphValueName(s),
                     encodeGraph(tables.graphs[s], settings.currentLanguage)) &&
         ok;
  }
  return ok;
}

}  // namespace vq
