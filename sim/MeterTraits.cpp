#include "sim/MeterTraits.h"

namespace vq {
namespace {

// 1200 baud, 7 data bits, 2 stop bits: 10 bits a byte. 9600 baud, 8N1: 10 bits a byte.
constexpr double kSlowByteMs = 10.0 * 1000.0 / 1200.0;
constexpr double kFastByteMs = 10.0 * 1000.0 / 9600.0;

const std::vector<SimFunction> kMetrix3Functions = {{"DC", "V"}, {"AC", "V"}, {"OH", "O"},
                                                    {"FR", "H"}, {"HF", "V"}, {"DI", "V"},
                                                    {"CA", "F"}, {"LO", ""}};
const std::vector<SimFunction> kMetrix45Functions = {{"DC", "V"}, {"AC", "V"},    {"OH", "O"},
                                                     {"FR", "H"}, {"HF", "V"},    {"DI", "V"},
                                                     {"CA", "F"}, {"blank", "V"}, {"LO", ""}};
const std::vector<SimFunction> kVc506Functions = {{"DC", "V"},  {"AC", "V"},  {"RES", "Ohm"},
                                                  {"FR", "Hz"}, {"CAP", "F"}, {"TEMP", "C"},
                                                  {"DIO", "V"}, {"IND", "H"}, {"BUZ", "Ohm"}};
const std::vector<SimFunction> kGdm705Functions = {
    {"DC", "V"}, {"AC", "V"}, {"OH", "O"}, {"FR", "X"}, {"CA", "F"}, {"TEMP", "C"}, {"DI", "V"}};

const MeterTraits kTraits[] = {
    {1, "metrix35", "Metrix 3 1/2", 2000, 4, "Mkmun", true, true, "LHM", kSlowByteMs,
     kMetrix3Functions},
    {2, "metrix375", "Metrix 3 3/4", 4000, 4, "Mkmun", true, true, "LHM", kSlowByteMs,
     kMetrix3Functions},
    {3, "metrix45", "Metrix 4 1/2", 20000, 5, "Mkmunp", true, true, "LHMR", kSlowByteMs,
     kMetrix45Functions},
    {4, "vc506", "VC 506", 4000, 4, "Mkmun", true, false, "", kSlowByteMs, kVc506Functions},
    {5, "gdm705", "GDM 705", 4000, 4, "Mkmun", false, false, "", kFastByteMs, kGdm705Functions},
};

}  // namespace

const SimFunction* MeterTraits::function(const std::string& name) const {
  for (const SimFunction& f : functions) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

std::string MeterTraits::functionList() const {
  std::string list;
  for (const SimFunction& f : functions) {
    if (!list.empty()) list += ", ";
    list += f.name;
  }
  return list;
}

const MeterTraits* meterTraits(int type) {
  return (type >= 1 && type <= 5) ? &kTraits[type - 1] : nullptr;
}

const MeterTraits* meterTraits(const std::string& keyOrNumber) {
  if (keyOrNumber.size() == 1 && keyOrNumber[0] >= '1' && keyOrNumber[0] <= '5') {
    return meterTraits(keyOrNumber[0] - '0');
  }
  for (const MeterTraits& t : kTraits) {
    if (keyOrNumber == t.key) return &t;
  }
  return nullptr;
}

}  // namespace vq
