/*
 * Turns a text with C escapes into bytes in one pass from left to right. Plain characters are
 * copied; a backslash takes the character after it, which the switch resolves at once or leaves to
 * the hex and octal branches below it. A malformed escape ends the whole parse with no result, so
 * a caller never gets a partial string.
 */
#include "tools/velquor_tool/CEscape.h"

namespace vq::tool {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

}  // namespace

std::optional<std::string> unescapeC(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    const char c = text[i];
    switch (c) {
      case 'r':
        out.push_back('\r');
        continue;
      case 'n':
        out.push_back('\n');
        continue;
      case 't':
        out.push_back('\t');
        continue;
      case 'a':
        out.push_back('\a');
        continue;
      case 'b':
        out.push_back('\b');
        continue;
      case 'f':
        out.push_back('\f');
        continue;
      case 'v':
        out.push_back('\v');
        continue;
      case '\\':
      case '"':
      case '\'':
      case '?':
        out.push_back(c);
        continue;
      default:
        break;
    }
    if (c == 'x') {
      int value = 0;
      int digits = 0;
      // Looks one ahead, so that i stays on the last digit used and the loop's ++i moves on.
      // "\x414" gives "A" and then "4".
      while (digits < 2 && i + 1 < text.size() && hexValue(text[i + 1]) >= 0) {
        value = value * 16 + hexValue(text[++i]);
        ++digits;
      }
      if (digits == 0) return std::nullopt;
      out.push_back(static_cast<char>(value));
    } else if (isOctal(c)) {
      int value = c - '0';
      // c was the first digit: \101 runs through 1, 8 and 65.
      for (int digits = 1; digits < 3 && i + 1 < text.size() && isOctal(text[i + 1]); ++digits) {
        value = value * 8 + (text[++i] - '0');
      }
      // Three octal digits can reach 0777; \400 is 256 and does not fit a byte.
      if (value > 0377) return std::nullopt;
      out.push_back(static_cast<char>(value));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace vq::tool
