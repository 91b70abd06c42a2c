#pragma once
// What a simulated meter shows on its display for one frame, before it is laid out as that meter's
// frame bytes. A plain value type.

#include <cstdint>
#include <string>

namespace vq {

struct DisplayReading {
  enum class Kind { Number, Overload, Logic };

  Kind kind = Kind::Number;
  std::string function = "DC";  // function code or word as the meter sends it ("blank": two blanks)
  std::string unit = "V";       // unit letter (Metrix, GDM 705) or unit word (VC 506)
  bool negative = false;
  int32_t magnitude = 0;  // the shown digits as an integer, without the point
  int decimals = 0;       // digits after the point
  char prefix = 0;        // 0 or one of M k m u n p
  char logic = 'L';       // Kind::Logic: L low, H high, M middle, R rejected
};

}  // namespace vq
