// M lines that lie wholly in the reader's buffer are read in place; every other line token by
// token. Both ways must give the same results and leave the reader in the same state, for good
// lines and for lines a byte away from good, at every place a line can meet the buffer's end.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/RecordingReader.h"
#include "platform/NumberFormat.h"
#include "platform/testing/MemoryFileSystem.h"

namespace vq {
namespace {

// Everything a pass over the file sees: per line its letter and result, the values (or, read
// without values, only which ports have one) and the offset after it.
std::string trace(const std::string& content, Language lang, bool inPlace, bool values = true) {
  platform::MemoryFileSystem files;
  files.setContent("f", content);
  auto file = files.openForReading("f").file;
  RecordingReader reader;
  reader.attach(file.get());
  reader.setLanguage(lang);
  reader.setInPlaceSamples(inPlace);
  reader.setSampleValues(values);
  reader.restart(0);
  std::string out;
  for (int lines = 0; lines < 100000; ++lines) {
    const int c = reader.readChar();
    if (c == kEndOfFile) break;
    out += platform::formatString(Language::English, "[%d]", c);
    if (c != 'M') {
      if (c != '\n') reader.skipLine();
      continue;
    }
    SampleLine line;
    const LineResult r = reader.readSample(line);
    out +=
        platform::formatString(Language::English, "r%d %d-%d-%d %d:%d:%d.%d", static_cast<int>(r),
                               line.time.year, line.time.month, line.time.day, line.time.hour,
                               line.time.minute, line.time.second, line.time.millis);
    for (int p = 0; p < kPortCount; ++p) {
      if (line.valid[p] && values)
        out += platform::formatString(Language::English, " %d=%.9g", p + 1, double(line.value[p]));
      else if (line.valid[p])
        out += platform::formatString(Language::English, " %d", p + 1);
    }
    out += platform::formatString(Language::English, " @%lld\n",
                                  static_cast<long long>(reader.charCount()));
  }
  return out + (reader.endReached() ? "end" : "");
}

std::string goodLine(std::mt19937& random, Language lang) {
  std::uniform_int_distribution<int> pick(0, 999);
  std::string line = platform::formatString(
      lang, "M %02d/%02d/%02d %02d:%02d:%02d %3d", pick(random) % 12 + 1, pick(random) % 28 + 1,
      pick(random) % 100, pick(random) % 24, pick(random) % 60, pick(random) % 60, pick(random));
  const char* units[] = {"V",
                         "mV",
                         "KOHM",
                         "\xb0"
                         "C",
                         "A",
                         "Hz"};
  for (int p = 1; p <= kPortCount; ++p) {
    if (pick(random) % 5 == 0) continue;
    const double v = (pick(random) - 500) * std::pow(10.0, pick(random) % 20 - 10);
    line += platform::formatString(lang, " %1d %8.4e %4s", p, v, units[pick(random) % 6]);
  }
  return line + "\n";
}

TEST(SampleInPlace, GivesWhatTheTokenWayGivesForGoodAndDamagedLines) {
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> pick(0, 1 << 30);
  const char damage[] = {' ', '\n', '\r', '\t', '0', '9', '-', '+',
                         '.', ',',  'e',  'M',  'K', 'x', '\0'};
  for (Language lang : {Language::English, Language::German}) {
    std::string content = "U 01/15/03 10:00:00   0   250\n";
    // Enough lines to cross the buffer's end several times, with one line in seven damaged at a
    // random byte (replaced, removed or doubled).
    while (content.size() < 5 * kReadBufferSize / 2) {
      std::string line = goodLine(random, lang);
      if (pick(random) % 7 == 0) {
        const std::size_t at = 1 + static_cast<std::size_t>(pick(random)) % (line.size() - 1);
        switch (pick(random) % 3) {
          case 0:
            line[at] = damage[pick(random) % sizeof damage];
            break;
          case 1:
            line.erase(at, 1);
            break;
          default:
            line.insert(at, 1, line[at]);
            break;
        }
      }
      if (pick(random) % 50 == 0)
        line += "K 1 1 256 256 0 0 0 0 0 0 1.0000e+000 1.0000e+000 1.0000e+000 V\n";
      content += line;
    }
    for (Language readAs : {Language::English, Language::German}) {
      const std::string tokenWay = trace(content, readAs, false);
      ASSERT_EQ(trace(content, readAs, true), tokenWay);
      // A pass that needs only which ports have values sees the same lines, ports and offsets.
      ASSERT_EQ(trace(content, readAs, true, false), trace(content, readAs, false, false));
      // Every cut of the file's end, near the buffer's end and elsewhere.
      for (std::size_t cut : {std::size_t{kReadBufferSize} - 1, std::size_t{kReadBufferSize},
                              std::size_t{kReadBufferSize} + 17, content.size() - 1,
                              content.size() - 5, content.size() - 40}) {
        const std::string part = content.substr(0, cut);
        ASSERT_EQ(trace(part, readAs, true), trace(part, readAs, false)) << "cut at " << cut;
        ASSERT_EQ(trace(part, readAs, true, false), trace(part, readAs, false, false))
            << "cut at " << cut << ", without values";
      }
    }
  }
}

// Lines one byte away from the writer's layout, where the two ways could part: line ends of
// other systems inside and at the end of fields, a unit that is all blanks, a missing unit.
TEST(SampleInPlace, GivesWhatTheTokenWayGivesAtOddLineEnds) {
  const char* const lines[] = {
      "M 01/15/03 10:00:00 250 1 1.0000e+000   \rV\n",
      "M 01/15/03 10:00:00 250 1 1.0000e+000  \rmV\n",
      "M 01/15/03 10:00:00 250 1 1.0000e+000 \rKOH\n",
      "M 01/15/03 10:00:00 250 1 1.0000e+000    V\r\n",
      "M 01/15/03 10:00:00 250 1 1.0000e+000 \r  V\n",
      "M 01/15/03 10:00:00 250 1 1.0000e+000     \n",
      "M 01/15/03 10:00:00 250 1 1.0000e+000\n",
      "M 01/15/03 10:00:00 250\r",
      "M 01/15/03 10:00:00\r250 1 1.0000e+000    V\n",
      "M 01/15/03 10:00:00 250 1 1.0000e+000    V 2 2.0000e+000   mV\rM 01/15/03 10:00:01 250\n",
  };
  for (const char* odd : lines) {
    const std::string content = std::string("U 01/15/03 10:00:00   0   250\n") + odd +
                                "M 01/15/03 10:00:02   0 3 3.0000e+000    A\nK 1\n";
    EXPECT_EQ(trace(content, Language::English, true), trace(content, Language::English, false))
        << odd;
    EXPECT_EQ(trace(content, Language::English, true, false),
              trace(content, Language::English, false, false))
        << odd << " without values";
  }
}

}  // namespace
}  // namespace vq
