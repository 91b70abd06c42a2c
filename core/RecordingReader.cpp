#include "core/RecordingReader.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/CivilDate.h"
#include "platform/NumberFormat.h"

namespace vq {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A decimal integer like scanf's %d: leading white space, a sign, at least one digit; stops at the
// first other character. False when there is no digit or the value does not fit 32 bits.
bool parseInt(const char*& s, int32_t& out) {
  while (isSpace(*s)) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (!isDigit(*s)) return false;
  int64_t v = 0;
  while (isDigit(*s)) {
    v = v * 10 + (*s++ - '0');
    if (v > int64_t{1} << 31) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// "a<sep>b<sep>c" as scanf's "%d<sep>%d<sep>%d" would read it, all three required.
bool parseTriple(const char* s, char separator, int32_t out[3]) {
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && *s++ != separator) return false;
    if (!parseInt(s, out[i])) return false;
  }
  return true;
}

// A double as a float without undefined behaviour for values beyond the float range.
float toFloat(double v) {
  if (v > FLT_MAX) return HUGE_VALF;
  if (v < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(v);
}

// Eight (or four) bytes as one little-endian word; the byte order makes the masks below read as
// the text does, first byte lowest.
uint64_t load8(const char* p) {
  uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}
uint32_t load4(const char* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// True when every byte of `word` that `mask` selects (0xFF) is an ASCII digit: its high half is
// 3 and adding 6 does not carry it past 9.
template <typename Word>
bool digitsAt(Word word, Word mask) {
  const Word high = mask & static_cast<Word>(0xF0F0F0F0F0F0F0F0ULL);
  const Word threes = mask & static_cast<Word>(0x3030303030303030ULL);
  const Word sixes = mask & static_cast<Word>(0x0606060606060606ULL);
  return (word & high) == threes && (((word & mask) + sixes) & high) == threes;
}

// A number of the shape the writer gives every value: its five mantissa digits as an integer,
// the power of ten that scales them, and its sign.
struct Shaped {
  int32_t mantissa = 0;
  int32_t power = 0;
  bool negative = false;
};

// The high bit of each byte of `word` that is zero, exactly (no carry between the bytes).
uint32_t zeroBytes(uint32_t word) {
  return ~(((word & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | word) & 0x80808080u;
}

// The shape "-d.dddde+ddd", the whole text (length bytes at t) checked in a few word compares.
// Anything else is left to the general parser (false). The sign takes no branch: it is as likely
// as not in a recording, and a mispredicted jump per value would cost more than the whole check.
[[gnu::always_inline]] inline bool numberShape(const char* t, std::size_t length, char separator,
                                               Shaped& shaped) {
  const int negative = t[0] == '-' ? 1 : 0;
  if (length != 11u + static_cast<unsigned>(negative)) return false;  // no bytes past the text
  const char* p = t + negative;
  const uint64_t head = load8(p);      // d.dddde+
  const uint32_t tail = load4(p + 7);  // +ddd
  const unsigned sign = static_cast<unsigned char>(tail);
  const bool shape =
      digitsAt<uint64_t>(head, 0x0000FFFFFFFF00FFULL) && digitsAt<uint32_t>(tail, 0xFFFFFF00u) &&
      static_cast<unsigned char>(head >> 8) == static_cast<unsigned char>(separator) &&
      static_cast<unsigned char>(head >> 48) == 'e' && ((sign == '+') | (sign == '-'));
  const int32_t exponent = (p[8] - '0') * 100 + (p[9] - '0') * 10 + (p[10] - '0');
  const int32_t down = sign == '-' ? 1 : 0;
  shaped.power = (exponent ^ -down) + down - 4;
  shaped.mantissa = (p[0] - '0') * 10000 + (p[2] - '0') * 1000 + (p[3] - '0') * 100 +
                    (p[4] - '0') * 10 + (p[5] - '0');
  shaped.negative = negative != 0;
  return shape & (static_cast<uint32_t>(shaped.power + 22) <= 44u);
}

// A shaped number converted exactly as strtod and a conversion to float would: the mantissa and
// the power of ten are exact doubles, so one IEEE multiplication or division rounds the exact
// quotient once. Both are formed and one is taken, the sign set on the bits: no jump that the
// values could mispredict.
float shapedValue(const Shaped& n) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const double m = n.mantissa;
  const int32_t up = n.power > 0 ? n.power : 0;
  const int32_t down = n.power < 0 ? -n.power : 0;
  const uint64_t product = std::bit_cast<uint64_t>(m * kPowers[up]);
  const uint64_t quotient = std::bit_cast<uint64_t>(m / kPowers[down]);
  const uint64_t useProduct = 0 - static_cast<uint64_t>(n.power >= 0);
  const uint64_t bits = (product & useProduct) | (quotient & ~useProduct);
  const double v = std::bit_cast<double>(bits | uint64_t{n.negative} << 63);
  return static_cast<float>(v);  // |v| < 10^27, well inside the float range
}

bool fastFloat(const char* t, std::size_t length, char separator, float& value) {
  Shaped shaped;
  if (!numberShape(t, length, separator, shaped)) return false;
  value = shapedValue(shaped);
  return true;
}

int hexValue(int c) {
  int v = c - '0';
  if (v > 9) v -= 39;  // 'a'..'f' give 10..15
  return v < 0 ? 0 : v;
}

bool validSource(int32_t s) { return (s >= 1 && s <= kPortCount) || s == kNoSource + 1; }
bool validOperator(int32_t o) { return o >= op::None && o <= op::Div; }

}  // namespace

bool recordedSeconds(const RecordedTime& t, int32_t minutesWest, int32_t& seconds) {
  // Months beyond 1..12 carry into the year as mktime would; the other fields are linear.
  int64_t month = int64_t{t.month} - 1;
  const int64_t carry = month >= 0 ? month / 12 : -((11 - month) / 12);  // floor(month / 12)
  month -= carry * 12;
  const int64_t days = daysFromCivil(t.year + carry, month + 1, 1) + (int64_t{t.day} - 1);
  const int64_t s = days * 86400 + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second +
                    int64_t{minutesWest} * 60;
  if (s < std::numeric_limits<int32_t>::min() || s > std::numeric_limits<int32_t>::max())
    return false;
  seconds = static_cast<int32_t>(s);
  return true;
}

void applyGraphLine(std::array<GraphRecord, kGraphCount>& graphs, const GraphLine& line) {
  GraphRecord& g = graphs[line.slot];
  std::memcpy(g.source, line.fields.source, sizeof g.source);
  std::memcpy(g.operation, line.fields.operation, sizeof g.operation);
  std::memcpy(g.correctionOp, line.fields.correctionOp, sizeof g.correctionOp);
  std::memcpy(g.correction, line.fields.correction, sizeof g.correction);
  std::memcpy(g.unitText, line.fields.unitText, sizeof g.unitText);
  g.colour = line.fields.colour;
  g.slotFree = false;
}

void RecordingReader::restart(int64_t offset) {
  fill_ = 0;
  position_ = 0;
  pushedBack_ = false;
  endReached_ = false;
  lineFeedSinceToken_ = false;
  atLineEnd_ = false;
  charCount_ = offset;
  // Without the file at the offset, the counted offsets would be wrong: read nothing instead.
  if (!file_ || !file_->seek(offset)) endReached_ = true;
}

bool RecordingReader::atSampleLine(int64_t& lineStart) const {
  // After the line before, the letter and the blank may already be read, with the letter pushed
  // back: "\nM " then lies just before the position.
  const int letter = pushedBack_ ? position_ - 2 : position_;
  if (pushedBack_ && lastUpper_ != 'M') return false;
  if (letter < 1 || letter + 1 >= fill_) return false;
  if (buffer_[letter - 1] != '\n' || buffer_[letter] != 'M' || buffer_[letter + 1] != ' ')
    return false;
  lineStart = charCount_ - (position_ - letter);
  return true;
}

bool RecordingReader::refill() {
  for (;;) {
    if (endReached_) return false;
    const long n = file_ ? file_->read(buffer_, sizeof buffer_) : -1;
    if (n <= 0) {
      endReached_ = true;  // a read error ends the file as its end would
      return false;
    }
    fill_ = static_cast<int>(n);
    position_ = 0;
    // An editor that saved the file as UTF-8 may have put a byte-order mark before the first
    // line's letter, which would make that line unknown and skipped.
    if (charCount_ == 0 && fill_ >= 3 && buffer_[0] == 0xEF && buffer_[1] == 0xBB &&
        buffer_[2] == 0xBF) {
      position_ = 3;
      charCount_ = 3;
    }
    if (position_ < fill_) return true;
  }
}

const char* RecordingReader::emptyToken() {
  token_[0] = '\0';
  tokenLength_ = 0;
  return token_;
}

const char* RecordingReader::readField() {
  if (!pushedBack_) {
    if (atLineEnd_) return emptyToken();
    for (;;) {
      if (position_ == fill_ && !refill()) return nullptr;
      const unsigned char c = buffer_[position_];
      if (isLineEnd(c)) return emptyToken();
      if (c != ' ') break;
      ++position_;
      ++charCount_;
    }
  }
  return readToken();
}

const char* RecordingReader::readToken() {
  // Works on the buffer directly: this is where a screen load spends its time.
  std::size_t n = 0;
  if (pushedBack_) {
    pushedBack_ = false;
    token_[n++] = static_cast<char>(lastUpper_);  // never a blank or line feed
  } else {
    for (;;) {
      if (position_ == fill_ && !refill()) return nullptr;
      const unsigned char c = buffer_[position_];
      if (c != ' ' && !isLineEnd(c)) break;
      if (c != ' ') lineFeedSinceToken_ = true;
      ++position_;
      ++charCount_;
    }
  }
  for (;;) {
    if (position_ == fill_ && !refill()) return nullptr;
    const unsigned char* const start = buffer_ + position_;
    const unsigned char* const end = buffer_ + fill_;
    const std::size_t room = kTokenLimit - n;
    const unsigned char* const stop =
        static_cast<std::size_t>(end - start) < room ? end : start + room;
    const unsigned char* p = start;
    for (; p < stop && *p != ' ' && !isLineEnd(*p); ++p) {
      if (*p >= 'A' && *p <= 'Z') lastUpper_ = *p;
      token_[n++] = static_cast<char>(*p);
    }
    const int used = static_cast<int>(p - start);
    position_ += used;
    charCount_ += used;
    if (n == kTokenLimit) {
      lineFeedSinceToken_ = false;
      atLineEnd_ = false;
      break;
    }
    if (p < end) {  // the blank or line end that ends the token
      lineFeedSinceToken_ = isLineEnd(*p);
      atLineEnd_ = lineFeedSinceToken_;
      ++position_;
      ++charCount_;
      break;
    }
  }
  token_[n] = '\0';
  tokenLength_ = n;
  return token_;
}

void RecordingReader::skipLine() {
  int c;
  do {
    c = readChar();
  } while (!isLineEnd(c) && c != kEndOfFile);
}

bool RecordingReader::readInt(int32_t& value, bool& ok) {
  const char* t = readField();
  if (!t) return false;
  if (!parseInt(t, value)) ok = false;
  return true;
}

bool RecordingReader::readFloat(float& value, bool& ok) {
  const char* t = readField();
  if (!t) return false;
  if (fastFloat(t, tokenLength_, lang_ == Language::German ? ',' : '.', value)) return true;
  // A NUL byte inside the field would end the number early (9 for "9<NUL>5e-001"): the line is
  // damaged, not a reading of the number before it.
  if (std::memchr(t, '\0', tokenLength_) != nullptr) {
    ok = false;
    return true;
  }
  const char* end = t;
  const double v = platform::parseDouble(t, lang_, &end);
  if (end == t) {
    ok = false;
    return true;
  }
  value = toFloat(v);
  const char other = lang_ == Language::German ? '.' : ',';
  if (end[0] == other && end[1] >= '0' && end[1] <= '9') ++otherSeparatorNumbers_;
  return true;
}

namespace {

// The fields of a U or M line's time as both ways of reading store them.
void storeTime(const int32_t date[3], const int32_t clock[3], int32_t millis, RecordedTime& time) {
  time.month = date[0];
  time.day = date[1];
  const int32_t y = date[2];
  time.year = y < 70 ? 2000 + y : y < 100 ? 1900 + y : y;  // two-digit years span 1970..2069
  time.hour = clock[0];
  time.minute = clock[1];
  time.second = clock[2];
  time.millis = millis;
}

}  // namespace

bool RecordingReader::readTime(RecordedTime& time, bool& ok) {
  int32_t date[3] = {}, clock[3] = {};
  const char* t = readField();
  if (!t) return false;
  if (!parseTriple(t, '/', date)) ok = false;
  t = readField();
  if (!t) return false;
  if (!parseTriple(t, ':', clock)) ok = false;
  int32_t millis = 0;
  if (!readInt(millis, ok)) return false;
  if (millis < 0 || millis > 999) ok = false;
  storeTime(date, clock, millis, time);
  return true;
}

LineResult RecordingReader::readConfig(int32_t& port, int32_t& meterType) {
  bool ok = true;
  if (!readInt(port, ok) || !readInt(meterType, ok)) return LineResult::End;
  ok =
      ok && port >= 1 && port <= kPortCount && meterType >= meter::None && meterType < meter::Count;
  return ok ? LineResult::Done : LineResult::Ignored;
}

LineResult RecordingReader::readGraph(GraphLine& line) {
  bool ok = true;
  int32_t v[10] = {};
  for (int32_t& field : v) {
    if (!readInt(field, ok)) return LineResult::End;
  }
  float correction[3] = {};
  for (float& field : correction) {
    if (!readFloat(field, ok)) return LineResult::End;
  }
  const char* unit = readField();
  if (!unit) return LineResult::End;
  if (tokenLength_ == 0) unit = "?";

  ok = ok && v[0] >= 1 && v[0] <= kGraphCount && validSource(v[1]) && validSource(v[2]) &&
       validSource(v[3]) && validOperator(v[4]) && validOperator(v[5]) && validOperator(v[6]) &&
       validOperator(v[7]) && validOperator(v[8]) && v[9] >= 0 && v[9] <= kNoColour;
  if (!ok) return LineResult::Ignored;

  line.slot = v[0] - 1;
  GraphRecord& g = line.fields;
  for (int k = 0; k < 3; ++k) {
    g.source[k] = v[1 + k] - 1;
    g.correctionOp[k] = v[6 + k];
    g.correction[k] = correction[k];
  }
  g.operation[0] = v[4];
  g.operation[1] = v[5];
  g.colour = v[9];
  std::memset(g.unitText, 0, sizeof g.unitText);
  const std::size_t unitLength = unit == token_ ? tokenLength_ : 1;
  std::memcpy(g.unitText, unit, unitLength < 3 ? unitLength : 3);
  return LineResult::Done;
}

LineResult RecordingReader::readSeries(RecordedTime& time, int32_t& intervalMs) {
  bool ok = true;
  if (!readTime(time, ok) || !readInt(intervalMs, ok)) return LineResult::End;
  return ok ? LineResult::Done : LineResult::Ignored;
}

namespace {

bool digitAt(const unsigned char* p) { return *p >= '0' && *p <= '9'; }

// Sixteen bytes as one vector (g++ and clang vector types: SSE2 on x86-64), compared place by
// place against what an M line's value must hold there.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef uint64_t Words2 __attribute__((vector_size(16)));
constexpr Bytes16 kDigitPlaces = {0xFF, 0,    0xFF, 0xFF, 0xFF, 0xFF, 0, 0,
                                  0xFF, 0xFF, 0xFF, 0,    0,    0,    0, 0};
constexpr Bytes16 kFixedPlaces = {0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0};
constexpr Bytes16 kSignPlace = {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
// The unit's four places, checked on their own below.
constexpr Bytes16 kUnitPlaces = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
int32_t twoDigits(const unsigned char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

}  // namespace

bool RecordingReader::readSampleInPlace(SampleLine& line) {
  // The layout the writer gives an M line: " MM/DD/YY HH:MM:SS mmm", then per valid port
  // " P -d.dddde+ddd UUUU" with the unit right-aligned in four places, then the line feed. A
  // line of exactly this layout is read here; for each field the token way would read the same
  // value. Anything else (other widths, extra blanks, odd units, the line running past the
  // buffer) is left to the token way.
  if (pushedBack_) return false;
  const unsigned char* const begin = buffer_ + position_;
  const unsigned char* const end = buffer_ + fill_;
  const unsigned char* p = begin;
  if (end - p < 24) return false;
  // " MM/DD/YY HH:MM:SS " in three words: the digits, then the blanks, slashes and colons.
  const char* const text = reinterpret_cast<const char*>(p);
  const uint64_t dateWord = load8(text), clockWord = load8(text + 8), restWord = load8(text + 16);
  if (!digitsAt<uint64_t>(dateWord, 0xFF00FFFF00FFFF00ULL) ||
      !digitsAt<uint64_t>(clockWord, 0x00FFFF00FFFF00FFULL) ||
      !digitsAt<uint64_t>(restWord, 0x0000FF000000FFFFULL) ||
      (dateWord & 0x00FF0000FF0000FFULL) != 0x002F00002F000020ULL ||
      (clockWord & 0xFF0000FF0000FF00ULL) != 0x3A00003A00002000ULL ||
      (restWord & 0x0000000000FF0000ULL) != 0x0000000000200000ULL) {
    return false;
  }
  const int32_t date[3] = {twoDigits(p + 1), twoDigits(p + 4), twoDigits(p + 7)};
  const int32_t clock[3] = {twoDigits(p + 10), twoDigits(p + 13), twoDigits(p + 16)};
  int32_t millis = p[21] - '0';
  if (digitAt(p + 20)) {
    millis += (p[20] - '0') * 10;
    if (digitAt(p + 19))
      millis += (p[19] - '0') * 100;
    else if (p[19] != ' ')
      return false;
  } else if (p[20] != ' ' || p[19] != ' ') {
    return false;
  }
  p += 22;

  float value[kPortCount] = {};
  bool valid[kPortCount] = {};
  bool pushBackLetter = false;
  const char separator = lang_ == Language::German ? ',' : '.';
  for (int entry = 0; entry < kPortCount; ++entry) {
    // p is at the blank or line feed that ended the previous field.
    if (end - p < 22) return false;
    if (*p == '\n') {
      // The token way reads the next token: the next line's type letter, pushed back.
      if (p[1] < 'A' || p[1] > 'Z' || p[2] != ' ') return false;
      p += 3;
      pushBackLetter = true;
      break;
    }
    if (*p != ' ' || p[1] < '1' || p[1] > '0' + kPortCount || p[2] != ' ') return false;
    const int port = p[1] - '0';
    const unsigned char* const number = p + 3;
    const int negative = number[0] == '-' ? 1 : 0;
    const unsigned char* const q = number + negative;
    // "d.dddde+ddd UUUU" as one vector: each byte against what its place must hold.
    Bytes16 x;
    std::memcpy(&x, q, sizeof x);
    const Bytes16 digit = (Bytes16)((x >= '0') & (x <= '9'));
    const Bytes16 same = (Bytes16)(x == Bytes16{0, static_cast<unsigned char>(separator), 0, 0, 0,
                                                0, 'e', 0, 0, 0, 0, ' ', 0, 0, 0, 0});
    const Bytes16 sign = (Bytes16)((x == '+') | (x == '-'));
    const Bytes16 good =
        (digit & kDigitPlaces) | (same & kFixedPlaces) | (sign & kSignPlace) | kUnitPlaces;
    Words2 words;
    std::memcpy(&words, &good, sizeof words);
    if ((words[0] & words[1]) != ~uint64_t{0}) return false;  // every byte 0xFF
    const unsigned char* unit = q + 12;
    // Right-aligned in four places: blanks, if any, only before the unit's first character, and
    // never a line end; checked on the four bytes as one word.
    const uint32_t places = load4(reinterpret_cast<const char*>(unit));
    const uint32_t blanks = zeroBytes(places ^ 0x20202020u);
    const uint32_t lineEnds = zeroBytes(places ^ 0x0A0A0A0Au) | zeroBytes(places ^ 0x0D0D0D0Du);
    if ((lineEnds | ((blanks >> 8) & ~blanks) | (blanks & 0x80000000u)) != 0) return false;
    if (unit[4] != ' ' && unit[4] != '\n') return false;
    Shaped shaped;
    const int32_t exponent = (q[8] - '0') * 100 + (q[9] - '0') * 10 + (q[10] - '0');
    const int32_t down = q[7] == '-' ? 1 : 0;
    shaped.power = (exponent ^ -down) + down - 4;
    if (static_cast<uint32_t>(shaped.power + 22) > 44u) return false;
    if (sampleValues_) {
      shaped.mantissa = (q[0] - '0') * 10000 + (q[2] - '0') * 1000 + (q[3] - '0') * 100 +
                        (q[4] - '0') * 10 + (q[5] - '0');
      shaped.negative = negative != 0;
      value[port - 1] = shapedValue(shaped);
    }
    valid[port - 1] = true;
    p = unit + 4;
    if (entry + 1 == kPortCount) ++p;  // the token way stops after the last unit's terminator
  }
  const bool lineFeed = p[-1] == '\n';

  storeTime(date, clock, millis, line.time);
  for (int port = 0; port < kPortCount; ++port) {
    line.valid[port] = valid[port];
    if (valid[port] && sampleValues_) line.value[port] = value[port];
  }
  for (const unsigned char* q = p; q > begin;) {
    if (const unsigned char c = *--q; c >= 'A' && c <= 'Z') {
      lastUpper_ = c;
      break;
    }
  }
  const int used = static_cast<int>(p - begin);
  position_ += used;
  charCount_ += used;
  lineFeedSinceToken_ = lineFeed;
  atLineEnd_ = lineFeed && !pushBackLetter;
  pushedBack_ = pushBackLetter;
  return true;
}

LineResult RecordingReader::readSample(SampleLine& line) {
  if (inPlaceSamples_ && readSampleInPlace(line)) return LineResult::Done;
  bool ok = true;
  if (!readTime(line.time, ok)) return LineResult::End;
  for (int p = 0; p < kPortCount; ++p) line.valid[p] = false;
  const LineResult whole = ok ? LineResult::Done : LineResult::Ignored;

  const char* t = readToken();
  for (int entry = 0; entry < kPortCount; ++entry) {
    // The file ends after the line's line feed, or cuts the line off between two entries.
    if (!t) return lineFeedSinceToken_ ? whole : LineResult::End;
    if (!isDigit(t[0])) {
      pushBack();
      return whole;
    }
    int32_t port = 0;
    bool entryOk = parseInt(t, port) && port >= 1 && port <= kPortCount;
    float value = 0.0f;
    if (!readFloat(value, entryOk)) return LineResult::End;
    if (!readField()) return LineResult::End;  // the unit
    if (entryOk) {
      line.value[port - 1] = value;
      line.valid[port - 1] = true;
    }
    if (entry + 1 < kPortCount) t = readToken();
  }
  return whole;
}

LineResult RecordingReader::readScreen(GraphicsScreen& image) {
  if (readChar() == kEndOfFile) return LineResult::End;
  GraphicsScreen read;
  for (uint8_t& byte : read) {
    const int high = readChar();
    if (high == kEndOfFile) return LineResult::End;
    const int low = readChar();
    if (low == kEndOfFile) return LineResult::End;
    byte = static_cast<uint8_t>((hexValue(high) * 16 + hexValue(low)) & 0xFF);
  }
  image = read;
  return LineResult::Done;
}

int64_t findSampleLine(platform::File& file, int64_t from) {
  char buffer[4096];
  int64_t at = from - 1;  // the line feed before
  while (at < from + kLineSearch) {
    const long n = file.readAt(buffer, sizeof buffer, at);
    if (n < 3) return kNoLine;
    const char* p = buffer;
    const char* const last = buffer + n - 2;  // room for "M " after the line feed
    while (
        (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(last - p))))) {
      if (p[1] == 'M' && p[2] == ' ') return at + (p - buffer) + 1;
      ++p;
    }
    at += n - 2;
  }
  return kNoLine;
}

std::optional<Language> detectNumberLanguage(RecordingReader& reader) {
  reader.restart(0);
  while (const char* t = reader.readToken()) {
    const std::size_t length = reader.tokenLength();
    const char* p = t + (t[0] == '-' ? 1 : 0);
    if (length != static_cast<std::size_t>(p - t) + 11 || !isDigit(p[0]) || p[6] != 'e' ||
        (p[7] != '+' && p[7] != '-')) {
      continue;
    }
    bool digits = true;
    for (int i : {2, 3, 4, 5, 8, 9, 10}) digits = digits && isDigit(p[i]);
    if (!digits) continue;
    if (p[1] == ',') return Language::German;
    if (p[1] == '.') return Language::English;
  }
  return std::nullopt;
}

}  // namespace vq
