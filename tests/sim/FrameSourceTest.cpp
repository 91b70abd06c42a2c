/*
 * Checks how a frame's number, counted from 1, decides what the simulator sends. Each test parses
 * an option text, builds a FrameSource from it and asks for single frames. frameAt gives the
 * meter's own bytes, which are mostly decoded again to check value, mode or overload;
 * transmissionAt gives the same bytes with the line faults applied.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sim/FrameSource.h"
#include "tests/sim/SimDecode.h"

namespace vq {
namespace {

using simtest::decodeSent;

// A text that does not parse marks the test as failed but still returns the options, since gtest's
// ASSERT macros cannot be used in a function that returns a value.
SimOptions parse(const std::string& text) {
  SimOptions o;
  std::string error;
  EXPECT_TRUE(parseSimOptions(text, o, error)) << text << ": " << error;
  return o;
}

TEST(FrameSourceTest, WaveformsDriveTheDecodedValues) {
  const FrameSource ramp(parse("metrix45:wave=ramp,value=1,amplitude=1,period=4"));
  // The ramp climbs by amplitude / period per frame, starting at the value: frame 3 gives 1 + 2 /
  // 4 = 1.5, and frame 5 starts over at 1.
  const double expected[] = {1.0, 1.25, 1.5, 1.75, 1.0};
  for (uint64_t n = 1; n <= 5; ++n) {
    EXPECT_FLOAT_EQ(decodeSent(3, ramp.frameAt(n)).value(), static_cast<float>(expected[n - 1]));
  }
  const FrameSource sine(parse("vc506:wave=sine,amplitude=2,period=4"));
  // Frame 1 is at phase zero, so with a period of 4 the peaks fall on frames 2 and 4.
  EXPECT_NEAR(decodeSent(4, sine.frameAt(2)).value(), 2.0, 1e-3);
  EXPECT_NEAR(decodeSent(4, sine.frameAt(4)).value(), -2.0, 1e-3);

  // Noise stays within its band, varies, and repeats for the same seed.
  const FrameSource noise(parse("gdm705:wave=noise,value=10,amplitude=0.5,seed=3"));
  // A second source with equal options: the noise must depend on the seed and frame number, not on
  // the object or on earlier calls.
  const FrameSource again(parse("gdm705:wave=noise,value=10,amplitude=0.5,seed=3"));
  std::set<std::string> distinct;
  for (uint64_t n = 1; n <= 50; ++n) {
    const Reading r = decodeSent(5, noise.frameAt(n));
    ASSERT_TRUE(r.valid);
    EXPECT_GE(r.value(), 9.5f);
    EXPECT_LE(r.value(), 10.5f);
    EXPECT_EQ(noise.frameAt(n), again.frameAt(n));
    distinct.insert(noise.frameAt(n));
  }
  EXPECT_GT(distinct.size(), 20u);
}

TEST(FrameSourceTest, AcDcSwapsOverloadsAndLogicFollowTheFrameNumber) {
  const FrameSource acdc(parse("metrix35:function=DC,acdc=2,value=1"));
  // The mode changes after every two frames, beginning with the function that was set; the next
  // source begins with AC and changes after each frame.
  const char modes[] = {'D', 'D', 'A', 'A', 'D'};
  for (uint64_t n = 1; n <= 5; ++n)
    EXPECT_EQ(decodeSent(1, acdc.frameAt(n)).modeLetter, modes[n - 1]);

  const FrameSource gdm(parse("gdm705:function=AC,acdc=1"));
  EXPECT_EQ(decodeSent(5, gdm.frameAt(1)).modeLetter, 'A');
  EXPECT_EQ(decodeSent(5, gdm.frameAt(2)).modeLetter, 'D');

  // Every third frame is an overload, so frame 2 still decodes.
  const FrameSource over(parse("vc506:function=RES,overload=3,value=100"));
  EXPECT_TRUE(decodeSent(4, over.frameAt(2)).valid);
  EXPECT_FALSE(decodeSent(4, over.frameAt(3)).valid);
  EXPECT_EQ(over.frameAt(3), "RES OL Ohm\r");

  const FrameSource logic(parse("metrix35:logic=HLM"));
  // The levels are sent in the order given and then repeat, so frame 4 is H again.
  const int32_t mantissas[] = {2000, 0, 1000, 2000};
  for (uint64_t n = 1; n <= 4; ++n) {
    EXPECT_EQ(decodeSent(1, logic.frameAt(n)).mantissa, mantissas[n - 1]);
  }
}

TEST(FrameSourceTest, LineFaultsChangeOnlyTheFramesTheyAreSetFor) {
  const SimOptions base = parse("metrix35:value=1");
  const std::string frame = FrameSource(base).frameAt(1);

  // Only every second frame gets the three extra bytes, and they go in front of it.
  const FrameSource garbage(parse("metrix35:value=1,garbage=3,garbage_every=2,garbage_byte=0x17"));
  EXPECT_EQ(garbage.transmissionAt(1).bytes, frame);
  EXPECT_EQ(garbage.transmissionAt(2).bytes, std::string(3, '\x17') + frame);

  // With no byte given the garbage varies, and with no interval given it already precedes frame 1.
  const FrameSource randomGarbage(parse("metrix35:value=1,garbage=40"));
  const std::string noisy = randomGarbage.transmissionAt(1).bytes;
  EXPECT_EQ(noisy.size(), 40 + frame.size());
  EXPECT_GT(std::set<char>(noisy.begin(), noisy.begin() + 40).size(), 10u);

  const FrameSource extra(parse("metrix35:value=1,shift=2"));
  EXPECT_EQ(extra.transmissionAt(1).bytes, "  " + frame);
  // A negative shift drops bytes from the front of the frame, where a positive one puts blanks
  // there.
  const FrameSource dropped(parse("metrix35:value=1,shift=-3,shift_every=2"));
  EXPECT_EQ(dropped.transmissionAt(1).bytes, frame);
  EXPECT_EQ(dropped.transmissionAt(2).bytes, frame.substr(3));

  // Splitting leaves the bytes alone and only reports where to pause and for how long. A point
  // past the end is pulled back to 13 in a 14-byte frame, so one byte is left.
  const Transmission split =
      FrameSource(parse("metrix35:value=1,split=5,split_ms=70")).transmissionAt(1);
  EXPECT_EQ(split.bytes, frame);
  EXPECT_EQ(split.splitAt, 5u);
  EXPECT_EQ(split.pauseMs, 70);
  // A split point past the end still leaves a second part.
  EXPECT_EQ(FrameSource(parse("metrix35:split=99")).transmissionAt(1).splitAt, 13u);
}

}  // namespace
}  // namespace vq
