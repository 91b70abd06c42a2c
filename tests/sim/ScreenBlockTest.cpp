/*
 * Checks that buildGdm705ScreenBlock() arranges an image so that the receiver's byte shuffling,
 * replayed in receive(), restores it exactly.
 */
#include <gtest/gtest.h>

#include <utility>

#include "sim/ScreenBlock.h"

namespace vq {
namespace {

// What the program does with a received block: the receiver's rearrangement, step by step.
ScreenImage receive(const std::string& block) {
  ScreenImage s{};
  for (size_t k = 0; k < kScreenBytes; ++k) s[k] = static_cast<uint8_t>(block[k + 3]);
  for (size_t r = 0; r < 8; ++r) std::swap(s[128 * r + 63], s[128 * r + 127]);
  const uint8_t t = s[127];
  for (size_t r = 0; r < 7; ++r) s[128 * r + 127] = s[128 * (r + 1) + 127];
  s[1023] = t;
  // The copy above put the closing ETX, block[1026], at 1023 and the swap moved it to 959; the
  // byte it skipped, block[2], now replaces it.
  s[959] = static_cast<uint8_t>(block[2]);
  return s;
}

TEST(ScreenBlockTest, TheReceiverGetsBackTheImageItWasBuiltFrom) {
  ScreenImage distinct{};
  // 251 is prime, so 251 neighbouring bytes all differ and a misplaced one shows.
  for (size_t k = 0; k < kScreenBytes; ++k) distinct[k] = static_cast<uint8_t>((k * 37 + 11) % 251);
  for (const ScreenImage& image :
       {distinct, screenPattern(ScreenPattern::Ramp), screenPattern(ScreenPattern::Checker),
        screenPattern(ScreenPattern::Blank), screenPattern(ScreenPattern::Full)}) {
    const std::string block = buildGdm705ScreenBlock(image);
    ASSERT_EQ(block.size(), kScreenBlockBytes);
    EXPECT_EQ(block[0], '\x02');
    EXPECT_EQ(block[1], 'Z');
    EXPECT_EQ(block[1026], '\x03');
    EXPECT_EQ(receive(block), image);
  }
}

}  // namespace
}  // namespace vq
