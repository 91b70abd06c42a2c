#include "sim/ScreenBlock.h"

#include <utility>

#include "sim/FrameBuilder.h"

namespace vq {

ScreenImage screenPattern(ScreenPattern pattern) {
  ScreenImage image{};
  for (size_t k = 0; k < kScreenBytes; ++k) {
    switch (pattern) {
      case ScreenPattern::Ramp:
        image[k] = static_cast<uint8_t>(k & 0xFF);
        break;
      case ScreenPattern::Checker:
        image[k] = (k & 1) ? 0xAA : 0x55;
        break;
      case ScreenPattern::Blank:
        image[k] = 0x00;
        break;
      case ScreenPattern::Full:
        image[k] = 0xFF;
        break;
    }
  }
  return image;
}

// On receipt the program takes block[k + 3] as screen byte k (so the ETX lands in byte 1023),
// swaps bytes 63 and 127 of every page, moves column 127 one page up (the first page's byte to the
// last page), and finally puts block[2] into byte 959. This undoes those steps in reverse order.
std::string buildGdm705ScreenBlock(const ScreenImage& image) {
  std::array<uint8_t, kScreenBytes> beforeRotate = image;
  for (size_t page = 1; page < 8; ++page)
    beforeRotate[128 * page + 127] = image[128 * (page - 1) + 127];
  beforeRotate[127] = image[1023];
  // Byte 959 is overwritten from block[2] on receipt; before the swap it is what ends as the ETX.
  beforeRotate[959] = static_cast<uint8_t>(kEtx);
  std::array<uint8_t, kScreenBytes> received = beforeRotate;
  for (size_t page = 0; page < 8; ++page) {
    std::swap(received[128 * page + 63], received[128 * page + 127]);
  }

  std::string block(kScreenBlockBytes, '\0');
  block[0] = kStx;
  block[1] = 'Z';
  block[2] = static_cast<char>(image[959]);
  for (size_t k = 0; k < kScreenBytes; ++k) block[k + 3] = static_cast<char>(received[k]);
  return block;
}

}  // namespace vq
