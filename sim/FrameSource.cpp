/*
 * Turns a frame number into the exact bytes a simulated meter sends, with no state besides the
 * options it holds. readingAt decides what the display shows, frameAt has buildFrame encode it,
 * and transmissionAt adds the line faults. Frame numbers start at 1, so the waveform and the logic
 * list are indexed by n - 1, while periodic events test n itself.
 */
#include "sim/FrameSource.h"

#include <algorithm>
#include <utility>

#include "sim/FrameBuilder.h"
#include "sim/MeterTraits.h"
#include "sim/ValueScaler.h"

namespace vq {
namespace {

// A period of 0 or less switches the event off and keeps the modulo from dividing by zero; a
// period of 3 hits frames 3, 6 and 9.
bool every(int period, uint64_t n) { return period > 0 && n % static_cast<uint64_t>(period) == 0; }

}  // namespace

FrameSource::FrameSource(SimOptions options) : options_(std::move(options)) {}

DisplayReading FrameSource::readingAt(uint64_t n) const {
  const SimOptions& o = options_;
  const MeterTraits& t = *meterTraits(o.meterType);
  DisplayReading r;
  r.function = o.functionName();
  r.unit = o.unitName();
  // With acdcEvery = 3, frames 1 to 3 keep the configured function, 4 to 6 are swapped and 7 to 9
  // are back.
  if (o.acdcEvery > 0 && ((n - 1) / static_cast<uint64_t>(o.acdcEvery)) % 2 == 1) {
    r.function = r.function == "AC" ? "DC" : "AC";
  }
  if (o.isLogic()) {
    r.kind = DisplayReading::Kind::Logic;
    r.logic = o.logic[(n - 1) % o.logic.size()];
    return r;
  }
  if (every(o.overloadEvery, n)) {
    r.kind = DisplayReading::Kind::Overload;
    return r;
  }
  ScaleRules rules;
  rules.counts = t.counts;
  rules.digits = t.digits;
  rules.prefixes = t.prefixes;
  rules.fixedPrefix = o.prefix;
  rules.fixedDecimals = o.decimals;
  rules.finestExponent = o.finestExponent;
  const ScaledValue s = scaleValue(o.wave.valueAt(n - 1), rules);
  if (s.overload) {
    r.kind = DisplayReading::Kind::Overload;
    return r;
  }
  r.negative = s.negative;
  r.magnitude = s.magnitude;
  r.decimals = s.decimals;
  r.prefix = s.prefix;
  return r;
}

std::string FrameSource::frameAt(uint64_t n) const {
  return buildFrame(options_.meterType, readingAt(n), options_.leadingNul, options_.status0,
                    options_.status1);
}

Transmission FrameSource::transmissionAt(uint64_t n) const {
  const SimOptions& o = options_;
  Transmission tx;
  std::string frame = frameAt(n);
  // Done before the garbage goes in front, so a shift moves or cuts the frame's own bytes and not
  // the noise.
  if (o.shift != 0 && every(o.shiftEvery, n)) {
    if (o.shift > 0) {
      frame.insert(0, static_cast<size_t>(o.shift), static_cast<char>(o.shiftByte));
    } else {
      frame.erase(0, std::min(frame.size(), static_cast<size_t>(-o.shift)));
    }
  }
  if (o.garbage > 0 && every(o.garbageEvery, n)) {
    for (int i = 0; i < o.garbage; ++i) {
      const int b =
          o.garbageByte >= 0
              ? o.garbageByte
              : static_cast<int>(simHash(o.wave.seed, n, static_cast<uint64_t>(i) + 1) & 0xFF);
      tx.bytes.push_back(static_cast<char>(b));
    }
  }
  tx.bytes += frame;
  if (o.trail > 0 && every(o.trailEvery, n)) {
    for (int i = 0; i < o.trail; ++i) {
      // k fills the upper half of the last hash argument, so a redraw after an end character has a
      // new input that no other i shares.
      int b = o.trailByte;
      // Random noise holds no end character: one of those is a fault of its own (trail_byte=13).
      for (uint64_t k = 0; b < 0 || (o.trailByte < 0 && (b == 0x0D || b == 0x02 || b == 0x03)); ++k)
        b = static_cast<int>(simHash(o.wave.seed ^ 0x7261696cu, n, (uint64_t{1} << 32) * k + i) &
                             0xFF);
      tx.bytes.push_back(static_cast<char>(b));
    }
  }
  if (o.splitAt > 0 && every(o.splitEvery, n) && tx.bytes.size() > 1) {
    // Capped so that both parts hold at least one byte: 20 on a 15-byte transmission becomes 14.
    tx.splitAt = std::min(static_cast<size_t>(o.splitAt), tx.bytes.size() - 1);
    tx.pauseMs = o.splitMs;
  }
  return tx;
}

}  // namespace vq
