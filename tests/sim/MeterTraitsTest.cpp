// The simulator's rows follow the meter table: a type added to one and not the other, or a key,
// name, count range or polling that differs, would make the simulator speak for a meter the
// program does not expect.

#include <gtest/gtest.h>

#include "core/Decoder.h"
#include "core/MeterTable.h"
#include "sim/FrameSource.h"
#include "sim/MeterTraits.h"
#include "sim/ScpiInstrument.h"

namespace vq {
namespace {

TEST(MeterTraits, EveryRowOfTheMeterTableHasItsSimulatorRowAndNoOtherIs) {
  for (const MeterRow& row : meterRows()) {
    if (row.frameRule == FrameRule::ScpiLine) {
      // A SCPI meter is simulated by the instrument of its own: its answer, put into the frame
      // as the reader does, decodes through the row to what it measures.
      EXPECT_EQ(meterTraits(row.type), nullptr) << row.name;
      ScpiSimOptions options;
      options.wave.offset = 1.5;
      ScpiInstrument instrument(options);
      std::string answer = instrument.handle("READ?").answer;
      ASSERT_FALSE(answer.empty());
      answer.pop_back();  // its LF
      const Reading reading = row.decode(
          scpi::scpiFrame(scpi::functionRow(options.function), {}, answer), row.countRange);
      EXPECT_TRUE(reading.valid) << answer;
      EXPECT_FLOAT_EQ(reading.value(), 1.5f) << answer;
      continue;
    }
    const MeterTraits* traits = meterTraits(row.type);
    ASSERT_NE(traits, nullptr) << row.name;
    EXPECT_STREQ(traits->key, row.key);
    EXPECT_STREQ(traits->displayName, row.name);
    EXPECT_EQ(traits->counts, row.countRange) << row.name;
    EXPECT_EQ(traits->polled, row.polled) << row.name;
    EXPECT_EQ(meterTraits(row.key), traits);
    EXPECT_EQ(meterTraits(std::to_string(row.type)), traits);

    // What the simulator sends decodes, through the row, to what it shows.
    SimOptions options;
    options.meterType = row.type;
    options.wave.offset = 1.5;
    const FrameSource source(options);
    std::string body = source.frameAt(1);
    if (row.frameRule == FrameRule::StxEtx) body = body.substr(1, row.frameLength);
    Frame frame{};
    std::copy_n(body.begin(), std::min(body.size(), frame.size()), frame.begin());
    const Reading reading = row.decode(frame, row.countRange);
    EXPECT_TRUE(reading.valid) << row.name;
    EXPECT_FLOAT_EQ(reading.value(), 1.5f) << row.name;
  }
  EXPECT_EQ(meterTraits(meter::None), nullptr);
  EXPECT_EQ(meterTraits(meter::Count), nullptr);
  EXPECT_EQ(meterTraits("metrix"), nullptr);
}

}  // namespace
}  // namespace vq
