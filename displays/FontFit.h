#pragma once
// The largest character height that a window's own test accepts. The bisection over the text size
// table can end one above it, because its last move is not tested; a height that fails is never
// used, so the result is stepped back once when it does not fit. Pure; any thread.

#include "core/TextSizeTable.h"

namespace vq {

template <class Fits>
int largestFittingHeight(Fits&& fits) {
  const int h = textSizeSearch(fits);
  return (h > 1 && !fits(h)) ? h - 1 : h;
}

}  // namespace vq
