#pragma once
// Width of one value text and height of one text line in the views' font (FontSpec) of character
// height h, and the bisection by which windows choose the largest font that fits. Constants: any
// thread may use them.

#include <cstdint>

namespace vq {

inline constexpr int kTextSizeCount = 256;

struct TextSize {
  int16_t textWidth;
  int16_t lineHeight;
};

// Entry of height h; h outside 0..255 is clamped to the nearest entry.
TextSize textSize(int h);

// Bisection over 1..255: start at 128 with step 64, move up by the step when fits(h), else down,
// halve the step and stop at 0. The last move is not tested again, so the result may lie one above
// the largest height that fits; the windows allow for that (they lay out with h - 1).
template <class Fits>
int textSizeSearch(Fits&& fits) {
  int h = 128;
  for (int step = 64; step > 0; step /= 2) {
    if (fits(h)) {
      h += step;
    } else {
      h -= step;
    }
  }
  return h;
}

}  // namespace vq
