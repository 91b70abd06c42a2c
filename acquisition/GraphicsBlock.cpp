/*
 * Finds a screen block in a byte stream and turns it into an image. Each call of `received` judges
 * the read just made and sets size and target of the next one, so a caller alternates reads and
 * calls. Bytes stay where they were read and `start_` marks the block among them, so nothing is
 * moved between phases.
 */
#include "acquisition/GraphicsBlock.h"

#include <algorithm>
#include <utility>

#include "platform/LineVariants.h"

namespace vq {

namespace {
constexpr std::size_t kPageSize = 128;
constexpr std::size_t kPages = 8;
constexpr std::size_t kSwappedColumn = 63;
constexpr std::size_t kLastColumn = 127;
constexpr std::size_t kLetterByte = 959;
static_assert(kScreenSearchRead + kScreenBlockSize <= kScreenReceiveBuffer,
              "a block that starts at the end of the search read fits the buffer");
}  // namespace

void ScreenBlockAssembler::restart() { expect(Phase::Search, 0, kScreenSearchRead); }

void ScreenBlockAssembler::expect(Phase phase, std::size_t offset, std::size_t wanted) {
  phase_ = phase;
  offset_ = offset;
  wanted_ = wanted;
}

// With the start at 90 of 104 bytes, 14 are held and Head asks for 12 more. With the start at 10,
// 94 are held, so Head is skipped and Rest asks for 933.
void ScreenBlockAssembler::afterStart(std::size_t start) {
  start_ = start;
  const std::size_t have = offset_ + wanted_ - start;  // bytes from the start on, read so far
  if (have < kScreenHeadSize) {
    expect(Phase::Head, start + have, kScreenHeadSize - have);
  } else {
    expect(Phase::Rest, start + have, kScreenBlockSize - have);
  }
}

bool ScreenBlockAssembler::received(std::size_t count) {
  if (count < wanted_) {
    restart();
    return false;
  }
  switch (phase_) {
    case Phase::Search: {
      for (std::size_t j = 0; j + 1 < kScreenSearchRead; ++j) {
        if (buffer_[j] == platform::kStx && buffer_[j + 1] == kScreenBlockLetter) {
          afterStart(j);
          return false;
        }
      }
      // The last byte has no successor yet, so an STX there needs one more byte to decide.
      if (buffer_[kScreenSearchRead - 1] == platform::kStx) {
        expect(Phase::OneMore, kScreenSearchRead, 1);
      } else {
        restart();
      }
      return false;
    }
    case Phase::OneMore:
      if (buffer_[kScreenSearchRead] == kScreenBlockLetter) {
        afterStart(kScreenSearchRead - 1);
      } else {
        restart();
      }
      return false;
    case Phase::Head:
      expect(Phase::Rest, start_ + kScreenHeadSize, kScreenBlockSize - kScreenHeadSize);
      return false;
    case Phase::Rest: {
      const bool complete = buffer_[start_] == platform::kStx &&
                            buffer_[start_ + 1] == kScreenBlockLetter &&
                            buffer_[start_ + kScreenBlockSize - 1] == platform::kEtx;
      // Resets the next read but neither `start_` nor the buffer, so `block()` still points at the
      // finished block.
      restart();
      return complete;
    }
  }
  restart();
  return false;
}

GraphicsScreen buildGraphicsScreen(const uint8_t* block) {
  GraphicsScreen s{};
  // The last byte copied is the block's ETX, which lands at 1023. The exchange moves it to 959,
  // where the letter byte replaces it.
  std::copy(block + 3, block + 3 + kGraphicsScreenSize, s.begin());
  for (std::size_t r = 0; r < kPages; ++r) {
    std::swap(s[kPageSize * r + kSwappedColumn], s[kPageSize * r + kLastColumn]);
  }
  // Saved first, because the loop overwrites page 0 before page 7 needs its value.
  const uint8_t first = s[kLastColumn];
  for (std::size_t r = 0; r + 1 < kPages; ++r) {
    s[kPageSize * r + kLastColumn] = s[kPageSize * (r + 1) + kLastColumn];
  }
  s[kPageSize * (kPages - 1) + kLastColumn] = first;
  // 959 is column 63 of page 7 (7 * 128 + 63). This must follow the exchange, which would
  // otherwise move the byte away.
  s[kLetterByte] = block[2];
  return s;
}

}  // namespace vq
