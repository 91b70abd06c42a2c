/*
 * Pins the graph colour table: each index must give its RGB value and, through a catalogue row,
 * its name in both languages. Indices outside the table must give an empty optional from both
 * lookups.
 */
#include <gtest/gtest.h>

#include "core/Catalogue.h"
#include "core/GraphColours.h"
#include "core/Tables.h"

namespace vq {
namespace {

TEST(GraphColours, EachIndexHasItsColourAndName) {
  struct Row {
    Rgb rgb;
    const char* german;
    const char* english;
  };
  const Row rows[kGraphColourCount] = {
      {{255, 0, 0}, "Rot", "Red"},        {{0, 255, 0}, "Grün", "Green"},
      {{0, 0, 255}, "Blau", "Blue"},      {{240, 240, 0}, "Gelb", "Yellow"},
      {{255, 0, 255}, "Violett", "Pink"}, {{0, 0, 0}, "Schwarz", "Black"},
      {{0, 255, 255}, "Cyan", "Cyan"},    {{140, 140, 140}, "Grau", "Grey"},
  };
  for (int i = 0; i < kGraphColourCount; ++i) {
    // ASSERT ends the test here, since the next line dereferences the optional.
    ASSERT_TRUE(graphColour(i).has_value()) << i;
    EXPECT_EQ(*graphColour(i), rows[i].rgb) << i;
    ASSERT_TRUE(colourNameRow(i).has_value()) << i;
    EXPECT_STREQ(Catalogue::text(Language::German, *colourNameRow(i)), rows[i].german) << i;
    EXPECT_STREQ(Catalogue::text(Language::English, *colourNameRow(i)), rows[i].english) << i;
  }
  EXPECT_EQ(gridGrey, (Rgb{128, 128, 128}));
  EXPECT_EQ(markerRed, (Rgb{164, 0, 0}));
}

TEST(GraphColours, IndicesOutsideTheTableHaveNoColourAndNoName) {
  // The smallest int is written as a difference because 2147483648 does not fit an int; a wider
  // type would break the list's common element type.
  for (int32_t i : {kNoColour, -1, 9, 255, -2147483647 - 1}) {
    EXPECT_FALSE(graphColour(i).has_value()) << i;
    EXPECT_FALSE(colourNameRow(i).has_value()) << i;
  }
}

}  // namespace
}  // namespace vq
