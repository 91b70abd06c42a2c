// Putting a window's box on the screen.

#include <gtest/gtest.h>

#include "shell/FrameGeometry.h"

namespace vq {
namespace {

TEST(PlaceOnArea, ABoxIsMovedOntoTheAreaThenCutToItAndKeptWhereItFits) {
  const ScreenArea area{0, 24, 1600, 976};  // a panel of 24 pixels at the top
  struct Case {
    const char* name;
    WindowBox stored, placed;
  };
  const Case cases[] = {
      {"fits", {400, 244, 800, 488}, {400, 244, 800, 488}},
      {"fills the area exactly", {0, 24, 1600, 976}, {0, 24, 1600, 976}},
      // The pointer meter's first-start box on 1600 × 976: moved back by what runs off.
      {"past the right and bottom edges", {880, 536, 1120, 683}, {480, 317, 1120, 683}},
      {"wholly off", {1700, 1200, 300, 200}, {1300, 800, 300, 200}},
      {"left of and above the area", {-50, 0, 300, 200}, {0, 24, 300, 200}},
      // Larger than the area: at its start, cut to its size.
      {"too wide", {100, 100, 2000, 300}, {0, 100, 1600, 300}},
      {"too high", {100, 100, 300, 1200}, {100, 24, 300, 976}},
  };
  for (const Case& c : cases) {
    const WindowBox r = placeOnArea(c.stored, area);
    EXPECT_EQ(r, c.placed) << c.name << ": " << r.x << "," << r.y << " " << r.width << "x"
                           << r.height;
  }
  // A second screen to the left of the first: negative positions are on it.
  const ScreenArea left{-1280, 0, 1280, 1024};
  EXPECT_EQ(placeOnArea({-1000, 100, 600, 400}, left), (WindowBox{-1000, 100, 600, 400}));
  // Without a known screen nothing is changed.
  EXPECT_EQ(placeOnArea({5000, 5000, 10, 10}, {}), (WindowBox{5000, 5000, 10, 10}));
}

}  // namespace
}  // namespace vq
