#pragma once
// The simulator's side of the meter table (core/MeterTable.h), one row per meter type with the
// same code, key, name and polling: display counts and digits, the prefixes their frames can
// carry, the functions they show, the line speed that paces their bytes and the frame builder.
// Immutable tables; any thread may read them.

#include <string>
#include <vector>

#include "sim/DisplayReading.h"

namespace vq {

struct SimFunction {
  const char* name;  // as shown on the line (Metrix, VC 506) or the mode it stands for (GDM 705)
  const char* defaultUnit;  // letter (Metrix, GDM 705) or word (VC 506)
};

struct MeterTraits {
  int type;                 // MeterType code 1..5
  const char* key;          // option syntax name: metrix35, metrix375, metrix45, vc506, gdm705
  const char* displayName;  // "Metrix 3 1/2", ...
  int counts;               // full-scale count: every shown magnitude is below it
  int digits;               // digits of the number field
  const char* prefixes;     // prefix letters the frames can carry ('k' stands for k or K)
  bool polled;              // answers the poll byte; otherwise streams by itself
  bool hasLogic;            // can show logic levels
  const char* logicLevels;  // levels that can be shown: L low, H high, M middle, R rejected
  double byteMs;            // time of one byte on the line
  std::vector<SimFunction> functions;
  // The bytes of one frame on the line (with STX and ETX where the meter sends them).
  std::string (*build)(const DisplayReading& r, bool vcLeadingNul, char gdmStatus0,
                       char gdmStatus1);

  const SimFunction* function(const std::string& name) const;
  std::string functionList() const;  // "AC, DC, ..." for error texts
};

// Null for a type code outside 1..5 or an unknown key.
const MeterTraits* meterTraits(int type);
const MeterTraits* meterTraits(const std::string& keyOrNumber);

}  // namespace vq
