#pragma once
// What distinguishes the simulated meter types: display counts and digits, the prefixes their
// frames can carry, the functions they show and the line speed that paces their bytes. Immutable
// tables; any thread may read them.

#include <string>
#include <vector>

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

  const SimFunction* function(const std::string& name) const;
  std::string functionList() const;  // "AC, DC, ..." for error texts
};

// Null for a type code outside 1..5 or an unknown key.
const MeterTraits* meterTraits(int type);
const MeterTraits* meterTraits(const std::string& keyOrNumber);

}  // namespace vq
