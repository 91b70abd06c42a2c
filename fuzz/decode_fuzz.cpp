// Frames from the serial line are outside input: any bytes must decode without reading past the
// frame, and the Reading must stay self-consistent.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/Decoder.h"
#include "core/MeterTable.h"
#include "core/Tables.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

bool same(const vq::Reading& a, const vq::Reading& b) {
  return a.valid == b.valid && a.mantissa == b.mantissa && a.exponent == b.exponent &&
         std::memcmp(a.unitText, b.unitText, sizeof a.unitText) == 0 &&
         a.unitLetter == b.unitLetter && a.modeLetter == b.modeLetter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // 0..Count: both invalid codes around the meter types of the table.
  const int type = data[0] % (vq::meter::Count + 1);
  // An exact-size heap block, so that ASan sees any read past the frame.
  auto frame = std::make_unique<vq::Frame>();
  const size_t n = size - 1 < vq::kFrameSize ? size - 1 : vq::kFrameSize;
  if (n > 0) std::memcpy(frame->data(), data + 1, n);

  const int32_t range = vq::countRangeOf(type);
  const vq::Reading r = vq::decode(type, *frame, range);

  require(r.unitText[4] == 0 && std::strlen(r.unitText) <= 4);
  // The serial meters' exponents; a SCPI answer may use the whole range of pow10f's table.
  const bool scpi = type == vq::meter::Scpi;
  require(r.exponent >= (scpi ? -25 : -23) && r.exponent <= (scpi ? 20 : 17));
  if (r.valid) require(r.unitLetter == r.unitText[0]);
  if (type <= vq::meter::None || type >= vq::meter::Count) require(same(r, vq::Reading{}));
  if (type == vq::meter::Metrix35 || type == vq::meter::Metrix375 || type == vq::meter::Metrix45) {
    require(r.modeLetter == static_cast<char>((*frame)[0]));
  }
  if (type == vq::meter::Metrix45) require(r.unitLetter == r.unitText[0]);
  if (type == vq::meter::Gdm705 && r.valid) {
    const uint8_t s0 = (*frame)[0];
    const uint8_t s1 = (*frame)[1];
    require(s0 >= 0x40 && s0 <= 'R' && s0 != 'N' && s1 >= 0x40 && s1 <= 'B');
  }
  // Decoding is a pure function of the frame.
  const vq::Frame copy = *frame;
  require(same(r, vq::decode(type, copy, range)));
  return 0;
}
