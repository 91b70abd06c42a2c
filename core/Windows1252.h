#pragma once
// Unit texts and recording files are Windows-1252 bytes; what leaves the program as text (a
// listing, a JSON payload) is UTF-8. Only the letters the meters use (the degree sign, µ) occur
// above 0x7F, and those are Latin-1 code points. Any thread.

#include <string>
#include <string_view>

namespace vq {

inline std::string utf8FromWindows1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace vq
