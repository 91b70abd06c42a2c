/*
 * Turns a JSON text into a tree of JsonValue by recursive descent: one cursor moves over the text,
 * and a step that meets something unexpected fails the whole parse. The first character of a value
 * picks its parser, and objects and arrays call back into the same step one level deeper. A
 * failure can leave a half-filled tree behind, so parseJson hands the tree out only once the whole
 * text is consumed.
 */
#include "mqtt/Json.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace vq::mqtt {
namespace {

// Bounds the recursion, so a long run of '[' fails instead of exhausting the stack.
constexpr int kMaxDepth = 16;

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  bool document(JsonValue& out) {
    blanks();
    if (!value(out, 0)) return false;
    blanks();
    // Text left over after the value fails the parse: "1 2" is refused.
    return i_ == s_.size();
  }

 private:
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
      ++i_;
  }
  bool take(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // A mismatch leaves the cursor where it was, so the next word or a number can be tried from the
  // same place.
  bool word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  // Needs a fresh `out`: null and false rely on the defaults of JsonValue. The root has depth 0; a
  // value at depth 16 still passes, one at 17 fails.
  bool value(JsonValue& out, int depth) {
    if (depth > kMaxDepth || i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{') return object(out, depth);
    if (c == '[') return array(out, depth);
    if (c == '"') {
      out.type = JsonValue::String;
      return string(out.text);
    }
    if (word("true")) {
      out.type = JsonValue::Bool;
      out.boolean = true;
      return true;
    }
    if (word("false")) {
      out.type = JsonValue::Bool;
      return true;
    }
    if (word("null")) return true;
    return number(out);
  }

  bool object(JsonValue& out, int depth) {
    out.type = JsonValue::Object;
    ++i_;
    blanks();
    if (take('}')) return true;
    for (;;) {
      blanks();
      std::string key;
      if (!string(key)) return false;
      blanks();
      if (!take(':')) return false;
      blanks();
      JsonValue member;
      if (!value(member, depth + 1)) return false;
      // A repeated key is kept as a further member; find then returns the first.
      out.members.emplace_back(std::move(key), std::move(member));
      blanks();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  bool array(JsonValue& out, int depth) {
    out.type = JsonValue::Array;
    ++i_;
    blanks();
    if (take(']')) return true;
    for (;;) {
      blanks();
      JsonValue item;
      // A value must follow each comma, so [1,] fails here at the ']'.
      if (!value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      blanks();
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  bool number(JsonValue& out) {
    const std::size_t from = i_;
    take('-');
    const auto digits = [&] {
      const std::size_t start = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      return i_ > start;
    };
    if (!digits()) return false;
    if (take('.') && !digits()) return false;
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string text(s_.substr(from, i_ - from));
    out.type = JsonValue::Number;
    out.number = std::strtod(text.c_str(), nullptr);
    // An overflow such as 1e999 becomes infinity and is refused.
    return std::isfinite(out.number);
  }

  // Splits the code point into six-bit groups behind a lead byte that tells the length: 0x20AC
  // takes three bytes, E2 82 AC.
  static void appendUtf8(std::string& out, unsigned v) {
    if (v < 0x80) {
      out.push_back(static_cast<char>(v));
    } else if (v < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (v >> 6)));
      out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (v >> 12)));
      out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (v >> 18)));
      out.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    }
  }

  bool hex4(unsigned& v) {
    // Checked once for all four digits, so the loop can read without a bound check.
    if (i_ + 4 > s_.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) return false;
      v = v * 16 + static_cast<unsigned>(d);
    }
    return true;
  }

  bool string(std::string& out) {
    if (!take('"')) return false;
    while (i_ < s_.size()) {
      const char c = s_[i_++];
      if (c == '"') return true;
      // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and pass
      // for control characters.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (i_ >= s_.size()) return false;
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out.push_back(e);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          unsigned v = 0;
          if (!hex4(v)) return false;
          // Code points above 0xFFFF come as two escapes, a high and a low surrogate: D83D DE00
          // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Either half alone is refused, as it has no
          // valid UTF-8 form.
          if (v >= 0xD800 && v < 0xDC00) {
            unsigned low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low >= 0xE000)
              return false;
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
          } else if (v >= 0xDC00 && v < 0xE000) {
            return false;
          }
          appendUtf8(out, v);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

// The pointer leads into `members`, so it holds only while this value lives and its members stay
// unchanged.
const JsonValue* JsonValue::find(std::string_view key) const {
  if (type != Object) return nullptr;
  for (const auto& [name, value] : members)
    if (name == key) return &value;
  return nullptr;
}

bool JsonValue::isInteger() const {
  // Judges the value and not the spelling: 3.0 and 3e0 count. Below 1e15 a double holds every
  // integer exactly, and a cast to a 64-bit integer fits.
  return type == Number && std::floor(number) == number && std::fabs(number) < 1e15;
}

std::optional<JsonValue> parseJson(std::string_view text) {
  JsonValue out;
  if (!Reader(text).document(out)) return std::nullopt;
  return out;
}

}  // namespace vq::mqtt
