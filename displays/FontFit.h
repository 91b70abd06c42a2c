#pragma once
// Font fitting shared by the views. Pure; any thread.

#include <cstddef>

#include "core/FormatValue.h"
#include "core/TextSizeTable.h"

namespace vq {

// The largest character height that a window's own test accepts. The bisection over the text size
// table can end one above it, because its last move is not tested; a height that fails is never
// used, so the result is stepped back once when it does not fit.
template <class Fits>
int largestFittingHeight(Fits&& fits) {
  const int h = textSizeSearch(fits);
  return (h > 1 && !fits(h)) ? h - 1 : h;
}

// The widest text FormatValue gives for the graph's values: a negative value with the most
// decimals and the widest prefix letter (" -0.0500 mV "). A window that fits its font to this
// shows every later value of the graph whole. Returns the length written into out.
inline int widestValueText(char* out, std::size_t size, const GraphRecord& graph, Language lang) {
  return formatValue(out, size, -5e-5f, graph, lang);
}

}  // namespace vq
