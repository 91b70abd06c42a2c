#pragma once
// Frame builders: pure functions from a DisplayReading to the bytes a meter sends for it, laid out
// at the positions the program's decoders read. A reading whose digits do not fit the meter's
// number field is sent as an overload display. Any thread may call them.

#include <string>

#include "sim/DisplayReading.h"

namespace vq {

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;

// 14 bytes ending in CR. Shared by Metrix 3 1/2 and Metrix 3 3/4.
std::string buildMetrix3Frame(const DisplayReading& r);
// 14 bytes ending in CR.
std::string buildMetrix45Frame(const DisplayReading& r);
// One line ending in CR, optionally preceded by a NUL byte; at most 30 bytes.
std::string buildVc506Frame(const DisplayReading& r, bool leadingNul = false);
// STX, the 24-byte frame, ETX. The reading field follows status0 == 'G' to position 14.
std::string buildGdm705Frame(const DisplayReading& r, char status0 = 'A', char status1 = 'A');

// Dispatch by MeterType code 1..5; an empty string for any other code.
std::string buildFrame(int meterType, const DisplayReading& r, bool vcLeadingNul = false,
                       char gdmStatus0 = 'A', char gdmStatus1 = 'A');

}  // namespace vq
