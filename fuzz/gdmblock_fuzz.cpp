// The GDM 705 line in graphics mode is outside input: whatever it sends, and however its bytes
// are cut into reads, the block reassembly must stay inside its buffer, and every block it reports
// must be a well-formed block made of bytes that arrived in that order.
//
// Input: the first byte seeds where reads are cut short (a gap on the line); the rest is the line.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "acquisition/GraphicsBlock.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint32_t cuts = 0x9E3779B9u ^ data[0];
  const uint8_t* line = data + 1;
  const size_t length = size - 1;

  auto assembler = std::make_unique<vq::ScreenBlockAssembler>();
  const uint8_t* base = assembler->target();
  size_t pos = 0;
  size_t sessionStart = 0;
  while (pos < length) {
    if (assembler->phase() == vq::ScreenBlockAssembler::Phase::Search) sessionStart = pos;
    const size_t wanted = assembler->wanted();
    const size_t offset = static_cast<size_t>(assembler->target() - base);
    require(wanted >= 1 && offset + wanted <= vq::kScreenReceiveBuffer);

    cuts ^= cuts << 13;
    cuts ^= cuts >> 17;
    cuts ^= cuts << 5;
    size_t n = wanted;
    if ((cuts & 7) == 0) n = cuts % (wanted + 1);  // a read cut short by a gap
    if (n > length - pos) n = length - pos;
    std::memcpy(assembler->target(), line + pos, n);
    pos += n;

    if (assembler->received(n)) {
      const uint8_t* block = assembler->block();
      require(block[0] == 0x02 && block[1] == 'Z' && block[vq::kScreenBlockSize - 1] == 0x03);
      const size_t at = sessionStart + assembler->blockOffset();
      require(at + vq::kScreenBlockSize <= pos);
      require(std::memcmp(block, line + at, vq::kScreenBlockSize) == 0);
      const vq::GraphicsScreen screen = vq::buildGraphicsScreen(block);
      require(screen[959] == block[2]);
      require(screen[0] == block[3]);
    }
    if (n < wanted) require(assembler->phase() == vq::ScreenBlockAssembler::Phase::Search);
  }
  return 0;
}
