/*
 * Keeps what sets one meter type apart from another in a constant table, so that callers look up a
 * row instead of branching on the type. Each row joins its codes, names and counts with the line
 * settings, the frame rule and the decoder. Row order carries meaning: compile-time checks guard
 * part of it, and the range text relies on the first and last rows.
 */
#include "core/MeterTable.h"

#include <cstring>
#include <iterator>
#include <string>

#include "core/Decoder.h"
#include "core/ScpiReading.h"

namespace vq {

namespace {

using platform::LineVariant;

// These wrappers give decoders that take only a frame the two-argument form the table stores; the
// second argument is ignored.
Reading decodeVc506Row(const Frame& frame, int32_t) { return decodeVc506(frame); }
Reading decodeGdm705Row(const Frame& frame, int32_t) { return decodeGdm705(frame); }

// Values are matched to fields by position, so two swapped flags would still compile.
constexpr MeterRow kRows[] = {
    {meter::Metrix35, "metrix35", "Metrix 3 1/2", 2000, false, true, FrameRule::FixedCr, 14, false,
     LineVariant::StartMetrixVc506, platform::kMetrixWorkingTimeouts, StartCheck::LineCheck,
     decodeMetrix3, false, false},
    {meter::Metrix375, "metrix375", "Metrix 3 3/4", 4000, true, true, FrameRule::FixedCr, 14, false,
     LineVariant::StartMetrixVc506, platform::kMetrixWorkingTimeouts, StartCheck::LineCheck,
     decodeMetrix3, false, false},
    {meter::Metrix45, "metrix45", "Metrix 4 1/2", 20000, false, true, FrameRule::FixedCr, 14, false,
     LineVariant::StartMetrixVc506, platform::kMetrixWorkingTimeouts, StartCheck::LineCheck,
     decodeMetrix45, false, false},
    {meter::Vc506, "vc506", "VC 506", 4000, true, true, FrameRule::NewestLine, 30, true,
     LineVariant::StartMetrixVc506, platform::kVc506WorkingTimeouts, StartCheck::LineCheck,
     decodeVc506Row, false, false},
    {meter::Gdm705, "gdm705", "GDM 705", 4000, true, false, FrameRule::StxEtx, 24, true,
     LineVariant::StartGdm705, platform::kGdm705Timeouts, StartCheck::DataCheck, decodeGdm705Row,
     true, true},
    // Counts of 6 1/2 digits: an answer keeps the digits the instrument's resolution gives it.
    {meter::Scpi, "scpi", "SCPI", 2000000, false, true, FrameRule::ScpiLine, kFrameSize, true,
     LineVariant::StartScpi, platform::kScpiTimeouts, StartCheck::Identity, scpi::decodeScpi, false,
     false},
};

// A type added without its row, or a row without its type, stops the build here.
static_assert(std::size(kRows) == kMeterTypeCount);
constexpr bool serialRowsFirst() {
  // The condition works both ways: every row below kSerialMeterTypeCount must have a start check
  // other than Identity, and every row from there on must have Identity.
  for (int i = 0; i < kMeterTypeCount; ++i)
    if ((kRows[i].startCheck != StartCheck::Identity) != (i < kSerialMeterTypeCount)) return false;
  return true;
}
static_assert(serialRowsFirst());

}  // namespace

// The span refers to static storage and stays valid for the whole run.
std::span<const MeterRow> meterRows() { return kRows; }

// Gives null for an unknown type, so the result must be tested before use.
const MeterRow* meterRow(int type) {
  for (const MeterRow& row : kRows)
    if (row.type == type) return &row;
  return nullptr;
}

const MeterRow* meterRowOfKey(const char* keyOrNumber) {
  // Needed first, because strcmp on a null pointer is undefined.
  if (keyOrNumber == nullptr) return nullptr;
  // Both forms must match exactly: "vc506" is found but "VC506" is not, and a number with a
  // leading zero or sign fails as well.
  for (const MeterRow& row : kRows)
    if (std::strcmp(row.key, keyOrNumber) == 0 || std::to_string(row.type) == keyOrNumber)
      return &row;
  return nullptr;
}

std::string meterCodeRange() {
  // Takes the ends of the table, so the text is right only while the first row has the lowest code
  // and the last row the highest.
  return std::to_string(kRows[0].type) + " to " + std::to_string(kRows[std::size(kRows) - 1].type);
}

std::string meterKeyList() {
  std::string out;
  for (const MeterRow& row : kRows) {
    // The separator goes before every key but the first, giving "metrix35, metrix375" and so on in
    // table order.
    if (!out.empty()) out += ", ";
    out += row.key;
  }
  return out;
}

}  // namespace vq
