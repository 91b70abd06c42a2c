/*
 * Lays out a DisplayReading as the bytes a given meter sends. buildFrame() looks up the meter
 * type's traits and calls their build function. The Metrix and GDM 705 builders start from a blank
 * frame of fixed length and write fields at fixed positions, while the VC 506 builder appends its
 * fields one after another. A reading that showsNumber() refuses becomes an "OL" display, so a
 * value too large for the meter looks like an overload.
 */
#include "sim/FrameBuilder.h"

#include <cstring>

#include "sim/MeterTraits.h"

namespace vq {
namespace {

// With 4 digits the magnitude may be 0 to 9999 and the decimals 0 to 3, so at least one digit
// stays before the point.
bool fitsDigits(const DisplayReading& r, int digits) {
  int32_t limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  return r.magnitude >= 0 && r.magnitude < limit && r.decimals >= 0 && r.decimals < digits;
}

bool prefixShown(char prefix, const char* accepted) {
  return prefix == 0 || (std::strchr(accepted, prefix) != nullptr);
}

// The digits with the point, right-aligned in `width` characters. Leading zeros are kept only
// when the meter shows them (VC 506); otherwise one zero stays before the point.
std::string numberField(const DisplayReading& r, int digits, int width, bool leadingZeros) {
  // Magnitude 5 with 2 decimals and width 5 goes from "5" to "005", "0.05" and " 0.05". With
  // leading zeros and 4 digits it becomes "00.05".
  std::string d = std::to_string(r.magnitude);
  const size_t minDigits =
      leadingZeros ? static_cast<size_t>(digits) : static_cast<size_t>(r.decimals + 1);
  if (d.size() < minDigits) d.insert(0, minDigits - d.size(), '0');
  if (r.decimals > 0) d.insert(d.size() - static_cast<size_t>(r.decimals), 1, '.');
  if (static_cast<int>(d.size()) < width) d.insert(0, static_cast<size_t>(width) - d.size(), ' ');
  return d;
}

// Overwrites as many characters as it writes, so the frame keeps its length as long as the text
// fits behind pos.
void put(std::string& frame, size_t pos, const std::string& text) {
  frame.replace(pos, text.size(), text);
}

char unitLetter(const DisplayReading& r) { return r.unit.empty() ? ' ' : r.unit[0]; }

// Gives exactly two characters, as the callers' columns need: "V" becomes "V " and longer words
// are cut.
std::string functionCode(const DisplayReading& r) {
  if (r.function == "blank") return "  ";
  std::string code = r.function.substr(0, 2);
  code.resize(2, ' ');
  return code;
}

bool showsNumber(const DisplayReading& r, int digits, const char* prefixes) {
  return r.kind == DisplayReading::Kind::Number && fitsDigits(r, digits) &&
         prefixShown(r.prefix, prefixes);
}

}  // namespace

std::string buildMetrix3Frame(const DisplayReading& r) {
  std::string f(14, ' ');
  f[13] = '\r';
  if (r.kind == DisplayReading::Kind::Logic) {
    put(f, 0, "LO");
    f[5] = r.logic;
    return f;
  }
  const std::string code = functionCode(r);
  put(f, 0, code);
  // With the code "OH" the unit stands two places further left than otherwise.
  const size_t unitPos = code == "OH" ? 10 : 12;
  f[unitPos] = unitLetter(r);
  if (!showsNumber(r, 4, "Mkmun")) {
    put(f, 4, "  OL ");
    return f;
  }
  if (r.negative) f[3] = '-';
  // Four digits and a point fill columns 4 to 8, the same five that "  OL " takes. Large prefixes
  // follow in column 9, small ones go to column 11.
  put(f, 4, numberField(r, 4, 5, false));
  switch (r.prefix) {
    case 'M':
      f[9] = 'M';
      break;
    case 'k':
      f[9] = 'K';
      break;
    case 'm':
    case 'u':
    case 'n':
      f[11] = r.prefix;
      break;
    default:
      break;
  }
  return f;
}

std::string buildMetrix45Frame(const DisplayReading& r) {
  std::string f(14, ' ');
  f[13] = '\r';
  if (r.kind == DisplayReading::Kind::Logic) {
    // A blank unit position is what marks a logic display.
    put(f, 0, "LO");
    // Middle and rejected are marked by a letter in column 3; low and high stand as themselves in
    // column 5.
    if (r.logic == 'M') {
      f[3] = 'F';
    } else if (r.logic == 'R') {
      f[3] = 'R';
    } else {
      f[5] = r.logic;
    }
    return f;
  }
  put(f, 0, functionCode(r));
  // The unit position must never be blank on a number, or the frame reads as a logic display.
  f[10] = r.unit.empty() || r.unit[0] == ' ' ? '?' : r.unit[0];
  if (!showsNumber(r, 5, "Mkmunp")) {
    put(f, 3, "   OL ");
    return f;
  }
  if (r.negative) f[2] = '-';
  put(f, 3, numberField(r, 5, 6, false));
  if (r.prefix != 0) f[9] = r.prefix;
  return f;
}

// Function DC, magnitude 1234, 2 decimals, prefix m and unit V give "DC 12.34 mV" and a carriage
// return. Logic readings come out as "OL" here.
std::string buildVc506Frame(const DisplayReading& r, bool leadingNul) {
  std::string f;
  if (leadingNul) f.push_back('\0');
  f += r.function;
  f.push_back(' ');
  if (r.kind != DisplayReading::Kind::Number || !showsNumber(r, 4, "Mkmun")) {
    f += "OL ";
    f += r.unit;
  } else {
    if (r.negative) f.push_back('-');
    // The decoder takes the point's place from the start of a four-digit number.
    f += numberField(r, 4, 0, true);
    f.push_back(' ');
    if (r.prefix != 0) f.push_back(r.prefix);
    f += r.unit;
  }
  // Cut before the carriage return is added, so the terminator survives and the frame has at most
  // 30 bytes, a leading NUL included.
  if (f.size() > 29) f.resize(29);
  f.push_back('\r');
  return f;
}

std::string buildGdm705Frame(const DisplayReading& r, char status0, char status1) {
  std::string f(24, ' ');
  f[0] = status0;
  f[1] = status1;
  // The status byte 'G' moves the reading's block from column 2 to column 14. Its last field, the
  // function letter, is then at 22, still inside the 24 characters.
  const size_t s = status0 == 'G' ? 14 : 2;
  f[s + 7] = unitLetter(r);
  f[s + 8] = r.function.empty() ? ' ' : r.function[0];
  if (!showsNumber(r, 4, "Mkmun")) {
    put(f, s + 1, "  OL ");
  } else {
    if (r.negative) f[s] = '-';
    put(f, s + 1, numberField(r, 4, 5, false));
    if (r.prefix != 0) f[s + 6] = r.prefix;
  }
  return std::string(1, kStx) + f + std::string(1, kEtx);
}

std::string buildFrame(int meterType, const DisplayReading& r, bool vcLeadingNul, char gdmStatus0,
                       char gdmStatus1) {
  // A meter type without traits gives an empty string, not a frame.
  const MeterTraits* traits = meterTraits(meterType);
  return traits != nullptr ? traits->build(r, vcLeadingNul, gdmStatus0, gdmStatus1) : std::string();
}

}  // namespace vq
