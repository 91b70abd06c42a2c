#pragma once
// The eight graph colours, the two fixed drawing colours and the catalogue rows of the colour
// names. Constants only: any thread may use them.

#include <cstdint>
#include <optional>

#include "core/CatalogueRow.h"

namespace vq {

struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr int kGraphColourCount = 8;

// Indexed by GraphRecord::colour. Yellow is 240, 240, 0, not full yellow.
inline constexpr Rgb graphColours[kGraphColourCount] = {
    {255, 0, 0},      // red
    {0, 255, 0},      // green
    {0, 0, 255},      // blue
    {240, 240, 0},    // yellow
    {255, 0, 255},    // pink
    {0, 0, 0},        // black
    {0, 255, 255},    // cyan
    {140, 140, 140},  // grey
};

// Value and time grid of the chart view, and the pixels of the GDM 705 screen.
inline constexpr Rgb gridGrey{128, 128, 128};
// The line the chart view draws at a series marker.
inline constexpr Rgb markerRed{164, 0, 0};

// Colour of a colour index; nothing for any index outside 0..7 (8 means no colour chosen), in
// which case the caller draws with what is already selected, or leaves the item out.
constexpr std::optional<Rgb> graphColour(int32_t index) {
  if (index < 0 || index >= kGraphColourCount) return std::nullopt;
  return graphColours[index];
}

// The colour names ("Rot"/"Red" ... "Grau"/"Grey") in colour order.
inline constexpr Row kColourNameRows[kGraphColourCount] = {
    Row::Red, Row::Green, Row::Blue, Row::Yellow, Row::Violet, Row::Black, Row::Cyan, Row::Grey};

// Catalogue row of the colour's name; nothing outside 0..7, where callers leave the name out.
constexpr std::optional<Row> colourNameRow(int32_t index) {
  if (index < 0 || index >= kGraphColourCount) return std::nullopt;
  return kColourNameRows[index];
}

}  // namespace vq
