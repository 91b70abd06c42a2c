#pragma once
// The value a simulated meter measures, as a function of the frame number. Deterministic: noise
// comes from a hash of the seed and the frame number, so a test can predict every frame.
// A plain value type; any thread may call it.

#include <cstdint>

namespace vq {

enum class WaveShape { Constant, Ramp, Sine, Noise };

struct Waveform {
  WaveShape shape = WaveShape::Constant;
  double offset = 0.0;     // the constant value, the ramp's start, the sine's and noise's centre
  double amplitude = 0.0;  // the ramp's rise over one period, the sine's and noise's half width
  int period = 20;         // frames of one ramp or sine period
  uint64_t seed = 1;

  // Frame 0 is the first frame.
  double valueAt(uint64_t frame) const;
};

// A well-mixed 64-bit hash (SplitMix64 finaliser) for the simulator's deterministic choices.
uint64_t simHash(uint64_t seed, uint64_t a, uint64_t b = 0);

}  // namespace vq
