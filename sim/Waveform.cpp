/*
 * Computes a simulated reading from the frame number alone, with a seeded hash in place of a
 * random generator, so frames can be asked for in any order.
 */
#include "sim/Waveform.h"

#include <cmath>
#include <numbers>

namespace vq {

uint64_t simHash(uint64_t seed, uint64_t a, uint64_t b) {
  uint64_t z = seed * 0x9E3779B97F4A7C15ull + a * 0xBF58476D1CE4E5B9ull + b * 0x94D049BB133111EBull;
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Waveform::valueAt(uint64_t frame) const {
  // A period of zero or less becomes 1, which avoids a zero modulus and holds ramp and sine at the
  // offset.
  const uint64_t p = period > 0 ? static_cast<uint64_t>(period) : 1;
  switch (shape) {
    case WaveShape::Constant:
      return offset;
    case WaveShape::Ramp:
      // With period 20 and amplitude 10, frame 19 gives offset + 9.5 and frame 20 is back at the
      // offset.
      return offset + amplitude * static_cast<double>(frame % p) / static_cast<double>(p);
    case WaveShape::Sine: {
      const double phase = static_cast<double>(frame % p) / static_cast<double>(p);
      return offset + amplitude * std::sin(2.0 * std::numbers::pi * phase);
    }
    case WaveShape::Noise: {
      // 53 random bits mapped to [-1, 1].
      const double u = static_cast<double>(simHash(seed, frame) >> 11) / 9007199254740992.0;
      return offset + amplitude * (2.0 * u - 1.0);
    }
  }
  return offset;
}

}  // namespace vq
