/*
 * Checks a table from text height to width and line height, and a search for the largest height
 * that a caller's predicate accepts. textSize clamps heights outside the table to its ends;
 * textSizeSearch starts at 128 and halves its step after each probe, so its result may be one
 * above the largest fit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/TextSizeTable.h"

namespace vq {
namespace {

TEST(TextSizeTable, ReferenceRowsAreExact) {
  struct Row {
    int h, textWidth, lineHeight;
  };
  const Row rows[] = {{0, 1, 1},       {1, 7, 1},        {8, 40, 10},     {10, 55, 13},
                      {20, 104, 23},   {35, 180, 40},    {64, 336, 72},   {100, 522, 112},
                      {128, 666, 143}, {200, 1040, 223}, {255, 1326, 284}};
  for (const Row& r : rows) {
    EXPECT_EQ(textSize(r.h).textWidth, r.textWidth) << "h " << r.h;
    EXPECT_EQ(textSize(r.h).lineHeight, r.lineHeight) << "h " << r.h;
  }
}

TEST(TextSizeTable, BothColumnsGrowWithHeightAndStayNearTheirSlopes) {
  for (int h = 1; h < kTextSizeCount; ++h) {
    EXPECT_GT(textSize(h).textWidth, textSize(h - 1).textWidth) << "h " << h;
    EXPECT_GE(textSize(h).lineHeight, textSize(h - 1).lineHeight) << "h " << h;
    // Heights 0 and 1 share the line height 1, so strict growth starts at 2.
    if (h >= 2) {
      EXPECT_GT(textSize(h).lineHeight, textSize(h - 1).lineHeight) << "h " << h;
    }
    if (h >= 8) {
      EXPECT_NEAR(textSize(h).textWidth, 5.2 * h, 0.5 * h) << "h " << h;
      EXPECT_NEAR(textSize(h).lineHeight, 1.11 * h + 1, 0.2 * h) << "h " << h;
    }
  }
}

TEST(TextSizeTable, HeightsOutsideTheTableUseTheNearestEntry) {
  EXPECT_EQ(textSize(-5).textWidth, textSize(0).textWidth);
  EXPECT_EQ(textSize(256).textWidth, textSize(255).textWidth);
  EXPECT_EQ(textSize(100000).lineHeight, textSize(255).lineHeight);
}

TEST(TextSizeSearch, NeverLeavesOneTo255) {
  // With every answer yes the steps add up to 128 + 64 + 32 + 16 + 8 + 4 + 2 + 1 = 255; with every
  // answer no, 128 - 127 leaves 1.
  EXPECT_EQ(textSizeSearch([](int) { return true; }), 255);
  EXPECT_EQ(textSizeSearch([](int) { return false; }), 1);
}

TEST(TextSizeSearch, ProbesSevenHeightsHalvingTheStep) {
  std::vector<int> probed;
  const int h = textSizeSearch([&](int h) {
    probed.push_back(h);
    return h <= 100;
  });
  EXPECT_EQ(probed, (std::vector<int>{128, 64, 96, 112, 104, 100, 102}));
  // The last move is not probed again: callers lay out with h - 1.
  EXPECT_EQ(h, 101);
}

TEST(TextSizeSearch, EndsWithinOneOfTheLargestFittingHeight) {
  for (int limit = 1; limit <= 255; ++limit) {
    // A limit of 100 ends at 101, and a limit of 101 ends at 101 too.
    const int h = textSizeSearch([&](int h) { return h <= limit; });
    EXPECT_GE(h, limit) << limit;
    EXPECT_LE(h, limit + 1) << limit;
  }
}

}  // namespace
}  // namespace vq
