// The profile values are outside input (a hand-edited or damaged INI file): any bytes as "Daten",
// "Fenster" and a "Kurve" value must decode without reading past the value, and what is taken
// must satisfy the checks that the rest of the program relies on.
//
// Input: the three values separated by the first two '\n' bytes (missing parts are empty).

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "shell/Settings.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

constexpr vq::ScreenSize kScreen{1024, 705};

bool sameBoxes(const vq::AppSettings& a, const vq::AppSettings& b) {
  return vq::windowBoxValues(a) == vq::windowBoxValues(b);
}

void checkDaten(const std::string& value) {
  vq::AppSettings s;
  vq::applyFirstStartValues(s, kScreen);
  const vq::AppSettings before = s;
  std::array<int8_t, vq::kPortCount> types{};
  if (!vq::decodeDaten(value, s, types)) {
    require(types == (std::array<int8_t, vq::kPortCount>{}));
    require(s.updateRateMs == before.updateRateMs && s.capacity == before.capacity &&
            s.xyGraphX == before.xyGraphX && s.xyGraphY == before.xyGraphY);
    return;
  }
  require(value.size() >= vq::kDatenLength && value[0] == '1');
  require(s.currentLanguage == (value[1] == 'D' ? vq::Language::German : vq::Language::English));
  for (int8_t t : types) require(t >= 0 && t < vq::meter::Count);
  require(s.xyGraphX >= 0 && s.xyGraphX < vq::kGraphCount);
  require(s.xyGraphY >= 0 && s.xyGraphY < vq::kGraphCount);
  const int32_t capacity = vq::clampCapacity(s.capacity);
  require(capacity >= vq::kMinCapacity && capacity <= vq::kMaxCapacity);
  // The chart view computes with the zoom factor.
  require(std::isfinite(s.zoomFactor));
  // What was taken is written back at the same positions and reads again as the same settings
  // (the zoom factor to its one decimal).
  const std::string written = vq::encodeDaten(s, types, s.framePlacement);
  require(written.size() == vq::kDatenLength);
  vq::AppSettings again;
  std::array<int8_t, vq::kPortCount> typesAgain{};
  require(vq::decodeDaten(written, again, typesAgain));
  require(typesAgain == types);
  require(again.currentLanguage == s.currentLanguage && again.updateRateMs == s.updateRateMs &&
          again.traceBackPercent == s.traceBackPercent && again.capacity == s.capacity &&
          again.framePlacement == s.framePlacement && again.chartPaneWidth == s.chartPaneWidth &&
          again.plotHeight == s.plotHeight && again.showTime == s.showTime &&
          again.xyGraphX == s.xyGraphX && again.xyGraphY == s.xyGraphY);
  require(std::fabs(again.zoomFactor - s.zoomFactor) <= 0.05f + 1e-3f * std::fabs(s.zoomFactor));
}

void checkFenster(const std::string& value) {
  vq::AppSettings s;
  const bool read = vq::decodeFenster(value, kScreen, s);
  if (!read) {
    require(vq::windowBoxValues(s) == vq::firstStartBoxes(kScreen));
    return;
  }
  const int32_t w = kScreen.width, h = kScreen.height;
  for (const vq::WindowBox& b : vq::windowBoxValues(s)) {
    require(b.x >= 0 && b.x <= w && b.y >= 0 && b.y <= h);
    require(b.width == w / 2 || (b.width >= w / 10 && b.x + b.width <= w));
    require(b.height == h / 2 || (b.height >= h / 10 && b.y + b.height <= h));
  }
  vq::AppSettings again;
  require(vq::decodeFenster(vq::encodeFenster(vq::windowBoxValues(s)), kScreen, again));
  require(sameBoxes(s, again));
}

void checkGraph(const std::string& value, vq::Language lang) {
  vq::GraphRecord g;
  const vq::GraphRecord before = g;
  if (!vq::decodeGraph(value, lang, g)) {
    require(g.slotFree && std::memcmp(g.source, before.source, sizeof g.source) == 0 &&
            g.colour == before.colour);
    return;
  }
  require(!g.slotFree);
  require(g.source[0] >= 0 && g.source[0] < vq::kPortCount);
  for (int k = 1; k < 3; ++k) {
    require(g.source[k] == vq::kNoSource || (g.source[k] >= 0 && g.source[k] < vq::kPortCount));
  }
  for (int32_t v : g.operation) require(v >= vq::op::None && v <= vq::op::Div);
  for (int32_t v : g.correctionOp) require(v >= vq::op::None && v <= vq::op::Div);
  require(g.colour >= 0 && g.colour <= vq::kNoColour);
  const std::string written = vq::encodeGraph(g, lang);
  require(written.size() == vq::kGraphValueLength);
  vq::GraphRecord again;
  require(vq::decodeGraph(written, lang, again));
  require(std::memcmp(again.source, g.source, sizeof g.source) == 0 && again.colour == g.colour &&
          std::memcmp(again.operation, g.operation, sizeof g.operation) == 0 &&
          std::memcmp(again.correctionOp, g.correctionOp, sizeof g.correctionOp) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  std::size_t from = 0;
  for (int i = 0; i < 3 && from <= input.size(); ++i) {
    const std::size_t nl = i < 2 ? input.find('\n', from) : std::string::npos;
    const std::size_t to = nl == std::string::npos ? input.size() : nl;
    // A string of its own, heap-allocated to its length when long, so ASan sees a read past it.
    parts[i] = input.substr(from, to - from);
    from = nl == std::string::npos ? input.size() + 1 : nl + 1;
  }
  checkDaten(parts[0]);
  checkFenster(parts[1]);
  checkGraph(parts[2], vq::Language::German);
  checkGraph(parts[2], vq::Language::English);
  return 0;
}
