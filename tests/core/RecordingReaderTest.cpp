/*
 * Feeds recordings held in memory to RecordingReader and checks the tokens, characters, offsets
 * and sample values that come back. Tokenising goes through tokensOf, which attaches a file,
 * restarts at offset 0 and reads until no token is left, so that runs with different delivery
 * sizes can be compared. The value test reads M lines with readChar and readSample and holds them
 * against the general number parser.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/RecordingReader.h"
#include "platform/NumberFormat.h"
#include "platform/testing/MemoryFileSystem.h"

namespace vq {
namespace {

using platform::MemoryFileSystem;

struct Tokens {
  std::vector<std::string> tokens;
  std::vector<int64_t> offsets;  // charCount after each token
};

// Chunk size 0 gives the run that the other sizes are compared with. The loop stops at the first
// null token, and the check after it makes sure that this was the end of the file and not a stop
// halfway.
Tokens tokensOf(const std::string& content, std::size_t readChunk) {
  MemoryFileSystem files;
  files.readChunk = readChunk;
  files.setContent("f", content);
  auto file = files.openForReading("f").file;
  RecordingReader reader;
  reader.attach(file.get());
  reader.restart(0);
  Tokens t;
  while (const char* token = reader.readToken()) {
    t.tokens.emplace_back(token, reader.tokenLength());
    t.offsets.push_back(reader.charCount());
  }
  EXPECT_TRUE(reader.endReached());
  return t;
}

TEST(RecordingReader, TokensAndOffsetsDoNotDependOnHowTheFileArrives) {
  std::string content = "U 01/15/03 10:00:00   0  1000\n\n  " + std::string(2100, 'A') + "BC\n";
  // 4000 letters come back as 2100 and then 1900, while 2099 stay under the limit and make one
  // token.
  content += std::string(4000, 'x') + " " + std::string(2099, 'y') + "\n";
  for (int i = 0; i < 300; ++i) content += "M 01/15/03 10:00:01   5 1 1.2340e+000    V\n";
  content += "last\n";
  const Tokens whole = tokensOf(content, 0);
  for (std::size_t chunk : {1u, 3u, 2047u}) {
    const Tokens pieces = tokensOf(content, chunk);
    EXPECT_EQ(pieces.tokens, whole.tokens) << chunk;
    EXPECT_EQ(pieces.offsets, whole.offsets) << chunk;
  }
  ASSERT_GE(whole.tokens.size(), 11u);
  EXPECT_EQ(whole.tokens[4], "1000");
  EXPECT_EQ(whole.tokens[5], std::string(2100, 'A'));  // cut at 2100 bytes, the rest follows
  EXPECT_EQ(whole.tokens[6], "BC");
  EXPECT_EQ(whole.tokens[7], std::string(2100, 'x'));
  EXPECT_EQ(whole.tokens[8], std::string(1900, 'x'));
  EXPECT_EQ(whole.tokens[9], std::string(2099, 'y'));
  // The offset counts the character that ends a token, so the final line feed brings it to the
  // full file size.
  EXPECT_EQ(whole.offsets.back(), static_cast<int64_t>(content.size()));
  EXPECT_EQ(whole.tokens.back(), "last");
}

TEST(RecordingReader, TokenRunningIntoTheEndOfTheFileIsNoToken) {
  EXPECT_EQ(tokensOf("a b", 0).tokens, std::vector<std::string>{"a"});
  EXPECT_EQ(tokensOf("a b\n", 0).tokens, (std::vector<std::string>{"a", "b"}));
}

TEST(RecordingReader, PushedBackLetterStartsTheNextTokenOrCharacter) {
  MemoryFileSystem files;
  files.setContent("f", "M V K \n");
  auto file = files.openForReading("f").file;
  RecordingReader reader;
  reader.attach(file.get());
  reader.restart(0);
  EXPECT_EQ(reader.readChar(), 'M');
  EXPECT_STREQ(reader.readToken(), "V");
  // Reading V has also used up the blank behind it, so the count is 4 here; pushBack gives back
  // the letter but not that blank.
  reader.pushBack();
  EXPECT_EQ(reader.readChar(), 'V');
  EXPECT_STREQ(reader.readToken(), "K");
  EXPECT_EQ(reader.charCount(), 6);
  reader.pushBack();
  EXPECT_STREQ(reader.readToken(), "K");  // the letter, then up to the line feed
  EXPECT_EQ(reader.charCount(), 7);       // a pushed-back letter is counted once
}

// Values are read exactly as the general parser reads them, on the writer's shape and off it,
// in both languages.
TEST(RecordingReader, SampleValuesMatchTheGeneralNumberParser) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> mantissa(-9.99995, 9.99995);
  std::uniform_int_distribution<int> exponent(-35, 35);
  for (Language lang : {Language::English, Language::German}) {
    std::string content;
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) {
      content += "M 01/15/03 10:00:00   0";
      for (int p = 1; p <= 4; ++p) {
        // Magnitudes stay below 1e36, inside the range of a float.
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        const char* format = i % 50 == 0 ? "%.9g" : "%8.4e";  // some off the writer's shape
        texts.push_back(platform::formatString(lang, format, v));
        content += " " + std::to_string(p) + " " + texts.back() + "    V";
      }
      content += "\n";
    }
    MemoryFileSystem files;
    files.setContent("f", content);
    auto file = files.openForReading("f").file;
    RecordingReader reader;
    reader.attach(file.get());
    reader.setLanguage(lang);
    reader.restart(0);
    std::size_t k = 0;
    // readSample also takes the line feed, which puts the next readChar on the next line's M. The
    // index k follows texts in the order they were written.
    while (reader.readChar() == 'M') {
      SampleLine line;
      ASSERT_EQ(reader.readSample(line), LineResult::Done);
      for (int p = 0; p < kPortCount; ++p, ++k) {
        ASSERT_TRUE(line.valid[p]);
        const float expected =
            static_cast<float>(platform::parseDouble(texts[k].c_str(), lang, nullptr));
        // Comparing the bytes demands identical rounding and the same sign of zero.
        ASSERT_EQ(std::memcmp(&line.value[p], &expected, sizeof expected), 0) << texts[k];
      }
    }
    // The loop also ends on an unexpected letter, so the count has to show that all 20000 values
    // were read.
    EXPECT_EQ(k, texts.size());
  }
}

}  // namespace
}  // namespace vq
