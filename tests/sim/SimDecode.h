#pragma once
// Decodes what a simulated meter sends with the program's own decoder.

#include <string>

#include "core/Decoder.h"
#include "core/Tables.h"
#include "sim/FrameBuilder.h"

namespace vq::simtest {

// A GDM 705 transmission is STX, 24 bytes, ETX; the reader keeps the 24 bytes between them.
inline Reading decodeSent(int meterType, const std::string& sent) {
  std::string body = sent;
  if (meterType == meter::Gdm705 && body.size() == 26 && body.front() == kStx &&
      body.back() == kEtx) {
    body = body.substr(1, 24);
  }
  Frame frame{};
  for (size_t i = 0; i < body.size() && i < frame.size(); ++i) {
    frame[i] = static_cast<uint8_t>(body[i]);
  }
  return decode(meterType, frame, countRangeOf(meterType));
}

}  // namespace vq::simtest
