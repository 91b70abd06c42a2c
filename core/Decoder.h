#pragma once
// Meter frame decoding: pure functions of a 30-byte frame. They never read outside the frame.

#include <cstdint>

#include "core/Tables.h"

namespace vq {

struct Reading {
  bool valid = false;
  int32_t mantissa = 0;
  int32_t exponent = 0;
  char unitText[5] = {};  // up to 4 characters as found in the frame, NUL-terminated
  char unitLetter = 0;    // 0: the decoder set no unit letter
  char modeLetter = 0;    // 0: the decoder set no mode letter; 'A' is an AC function

  // The value in base units, computed in single precision.
  float value() const { return static_cast<float>(mantissa) * pow10f(exponent); }
};

// By the type's row of the meter table; any other type gives a Reading that is not valid and
// carries no letters.
Reading decode(int meterType, const Frame& frame, int32_t countRange);

Reading decodeMetrix3(const Frame& frame, int32_t countRange);
Reading decodeMetrix45(const Frame& frame, int32_t countRange);
Reading decodeVc506(const Frame& frame);
Reading decodeGdm705(const Frame& frame);

}  // namespace vq
