#pragma once
// The colour tables of core in the Canvas' colour type.

#include "core/GraphColours.h"
#include "platform/Canvas.h"

namespace vq {

constexpr platform::Rgb toCanvas(const Rgb& c) { return {c.red, c.green, c.blue}; }

inline constexpr platform::Rgb kCanvasBlack{0, 0, 0};

}  // namespace vq
