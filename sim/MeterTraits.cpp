/*
 * Holds the constant table that ties a meter type to its display limits, functions, line speed and
 * frame builder, with the lookups into it. A type code is searched for here directly, while a key
 * goes through the core meter table first and comes back as a type code. Returned rows are static,
 * so callers never free them.
 */
#include "sim/MeterTraits.h"

#include "core/MeterTable.h"
#include "sim/FrameBuilder.h"

namespace vq {
namespace {

// 1200 baud, 7 data bits, 2 stop bits: 10 bits a byte. 9600 baud, 8N1: 10 bits a byte.
constexpr double kSlowByteMs = 10.0 * 1000.0 / 1200.0;
// About 1.04 ms a byte; the slow line needs about 8.33 ms, so a 14-byte Metrix frame takes about
// 117 ms.
constexpr double kFastByteMs = 10.0 * 1000.0 / 9600.0;

// These lists must stay above kTraits: objects of one source file are initialized in order, and
// the rows copy the lists into their own vectors.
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

// These wrappers give the builders one signature, so that a row can hold a plain function pointer;
// arguments a meter has no use for are dropped.
std::string metrix3(const DisplayReading& r, bool, char, char) { return buildMetrix3Frame(r); }
std::string metrix45(const DisplayReading& r, bool, char, char) { return buildMetrix45Frame(r); }
std::string vc506(const DisplayReading& r, bool nul, char, char) { return buildVc506Frame(r, nul); }
std::string gdm705(const DisplayReading& r, bool, char s0, char s1) {
  return buildGdm705Frame(r, s0, s1);
}

// Values go to the MeterTraits members by position, so a member inserted there must be inserted in
// the rows here too.
const MeterTraits kTraits[] = {
    {1, "metrix35", "Metrix 3 1/2", 2000, 4, "Mkmun", true, true, "LHM", kSlowByteMs,
     kMetrix3Functions, metrix3},
    {2, "metrix375", "Metrix 3 3/4", 4000, 4, "Mkmun", true, true, "LHM", kSlowByteMs,
     kMetrix3Functions, metrix3},
    {3, "metrix45", "Metrix 4 1/2", 20000, 5, "Mkmunp", true, true, "LHMR", kSlowByteMs,
     kMetrix45Functions, metrix45},
    {4, "vc506", "VC 506", 4000, 4, "Mkmun", true, false, "", kSlowByteMs, kVc506Functions, vc506},
    {5, "gdm705", "GDM 705", 4000, 4, "Mkmun", false, false, "", kFastByteMs, kGdm705Functions,
     gdm705},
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
  for (const MeterTraits& t : kTraits)
    if (t.type == type) return &t;
  return nullptr;
}

const MeterTraits* meterTraits(const std::string& keyOrNumber) {
  const MeterRow* row = meterRowOfKey(keyOrNumber.c_str());
  return row != nullptr ? meterTraits(row->type) : nullptr;
}

}  // namespace vq
