#pragma once
// The numbers already written in one listing row (csv, play), by their bits: a graph of a single
// port without a correction repeats that port's value, and its text is copied instead of being
// formed again. A number's text depends on its bits alone (the precision and language are fixed
// for a listing), so the copy is the same text.

#include <bit>
#include <cstdint>
#include <cstring>

namespace vq::tool {

class RowNumbers {
 public:
  static constexpr int kLimit = 16;

  void clear() { count_ = 0; }

  // Writes v at out as `format(out, v)` does and returns the end of the text.
  template <typename Format>
  char* put(char* out, float v, Format format) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < count_; ++i) {
      if (bits_[i] == bits) {
        std::memcpy(out, text_[i], length_[i]);
        return out + length_[i];
      }
    }
    char* const end = format(out, v);
    if (count_ < kLimit) {
      bits_[count_] = bits;
      text_[count_] = out;
      length_[count_] = static_cast<std::size_t>(end - out);
      ++count_;
    }
    return end;
  }

 private:
  int count_ = 0;
  uint32_t bits_[kLimit] = {};
  const char* text_[kLimit] = {};
  std::size_t length_[kLimit] = {};
};

}  // namespace vq::tool
