#include "core/TextSizeTable.h"

#include <array>

namespace vq {
namespace {

struct Anchor {
  int h;
  int textWidth;
  int lineHeight;
};

// Reference heights; the table interpolates linearly between them, rounding half up, which keeps
// both columns strictly increasing from h = 1 (textWidth near 5.2 h, lineHeight near 1.11 h + 1).
constexpr Anchor kAnchors[] = {
    {0, 1, 1},       {1, 7, 1},        {8, 40, 10},      {10, 55, 13},
    {20, 104, 23},   {35, 180, 40},    {64, 336, 72},    {100, 522, 112},
    {128, 666, 143}, {200, 1040, 223}, {255, 1326, 284},
};

constexpr int interpolate(int h, int h0, int v0, int h1, int v1) {
  const int span = h1 - h0;
  return v0 + ((v1 - v0) * (h - h0) * 2 + span) / (2 * span);
}

constexpr std::array<TextSize, kTextSizeCount> makeTable() {
  std::array<TextSize, kTextSizeCount> table{};
  int a = 0;
  for (int h = 0; h < kTextSizeCount; ++h) {
    while (kAnchors[a + 1].h < h) ++a;
    const Anchor& lo = kAnchors[a];
    const Anchor& hi = kAnchors[a + 1];
    table[h] = {static_cast<int16_t>(interpolate(h, lo.h, lo.textWidth, hi.h, hi.textWidth)),
                static_cast<int16_t>(interpolate(h, lo.h, lo.lineHeight, hi.h, hi.lineHeight))};
  }
  return table;
}

constexpr std::array<TextSize, kTextSizeCount> kTable = makeTable();

}  // namespace

TextSize textSize(int h) {
  if (h < 0) h = 0;
  if (h >= kTextSizeCount) h = kTextSizeCount - 1;
  return kTable[h];
}

}  // namespace vq
