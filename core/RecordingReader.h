#pragma once
// Reads a recording file (docs/recording-file.md) through a 64 KiB buffer: characters with one
// letter of push-back, blank-separated tokens of at most 2100 characters, and the bodies of the C,
// K, U, M and Z lines. Playback and the CSV export share it, so both read a file the same way.
// An M line that lies wholly in the buffer and is well-formed is read in place, without copying
// its tokens one byte at a time; everything else, and every line the in-place reading is unsure
// of, goes the token by token way. Both give the same results and leave the same state.
//
// The reader never holds more of the file than its buffer, and no input can make it read or write
// outside its buffers. Numbers are read under the number locale set with setLanguage. Malformed
// fields make the line's result Ignored; the line is still consumed exactly as a good one would be.
//
// Ownership: the reader does not own the file; attach() it before use. Any one thread at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/GraphicsScreen.h"
#include "core/Tables.h"
#include "platform/File.h"
#include "platform/Language.h"

namespace vq {

inline constexpr int kReadBufferSize = 65536;
inline constexpr int kTokenLimit = 2100;
inline constexpr int kEndOfFile = -1;

// A line ends at a line feed or at a carriage return: the writer ends lines with a line feed
// alone, but a file that passed through another system may end them with CR LF or CR only.
inline bool isLineEnd(int c) { return c == '\n' || c == '\r'; }

// Date and time of a U or M line as written: local time, two-digit year already widened.
struct RecordedTime {
  int32_t year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int32_t millis = 0;
};

// Seconds since 1970 of the recorded time read as local standard time, `minutesWest` being the
// standard time zone's offset. False when the result does not fit a SampleTime.
bool recordedSeconds(const RecordedTime& time, int32_t minutesWest, int32_t& seconds);

struct GraphLine {
  int32_t slot = 0;    // graph number - 1
  GraphRecord fields;  // source, operation, correctionOp, colour, correction, unitText
};

struct SampleLine {
  RecordedTime time;
  float value[kPortCount] = {};
  bool valid[kPortCount] = {};
};

// Stores a K line's definition in its slot and makes the slot active. The counts and scales of
// the slot are left as they are (a K line does not carry them).
void applyGraphLine(std::array<GraphRecord, kGraphCount>& graphs, const GraphLine& line);

enum class LineResult {
  Done,     // the line was read and its values are usable
  Ignored,  // the line was read but a field is out of range or not a number
  End,      // the end of the file came before the line was complete
};

class RecordingReader {
 public:
  RecordingReader() = default;
  RecordingReader(const RecordingReader&) = delete;
  RecordingReader& operator=(const RecordingReader&) = delete;

  void attach(platform::File* file) { file_ = file; }
  void setLanguage(Language lang) { lang_ = lang; }
  // Numbers read so far that stopped at the other language's decimal separator followed
  // by a digit ("1,405" read under English is 1): a file with both separators.
  int64_t otherSeparatorNumbers() const { return otherSeparatorNumbers_; }
  // Off: every M line is read token by token (the tests compare both ways).
  void setInPlaceSamples(bool on) { inPlaceSamples_ = on; }
  // Off: an M line read in place leaves line.value as it was, for a pass that needs only which
  // ports have values (converting the numbers is most of the reading). The results, the times,
  // the valid flags and the reader's state are those of reading with values.
  void setSampleValues(bool on) { sampleValues_ = on; }

  // Starts reading at `offset` with an empty buffer, no push-back and the end not yet met.
  void restart(int64_t offset);

  // The next byte (0..255), or kEndOfFile. A UTF-8 byte-order mark at the start of the file is
  // passed over (counted in charCount, never returned).
  int readChar() {
    atLineEnd_ = false;
    if (pushedBack_) {
      pushedBack_ = false;
      return lastUpper_;
    }
    if (position_ == fill_ && !refill()) return kEndOfFile;
    const unsigned char c = buffer_[position_++];
    ++charCount_;
    if (c >= 'A' && c <= 'Z') lastUpper_ = c;
    return c;
  }
  // The next readChar returns the last upper-case letter read instead of the next byte.
  void pushBack() { pushedBack_ = true; }
  // Skips blanks and line ends, then collects bytes up to a blank or line end (consumed) or up
  // to kTokenLimit bytes. Null when the end of the file comes first or inside the token. The
  // token is NUL-terminated (and may hold NUL bytes of its own); it lives until the next call.
  const char* readToken();
  // A field of the current line: as readToken, but an empty token (length 0) when the line ends
  // before the field, so that a line short of fields never takes the next line's as its own.
  // The line end itself is left for the caller's next readChar.
  const char* readField();
  std::size_t tokenLength() const { return tokenLength_; }
  // Consumes everything up to and including the next line end.
  void skipLine();

  // File offset of the next unread byte.
  int64_t charCount() const { return charCount_; }
  // The reader stands before an M line that begins a line with "M " (its letter next, in the
  // buffer or pushed back after the line before): that line's offset. From there the lines read
  // as from restart() at that offset, which lets a screen be read in pieces side by side.
  bool atSampleLine(int64_t& lineStart) const;
  // The next readChar returns the letter of the M line at `lineStart` (see atSampleLine).
  bool standsBefore(int64_t lineStart) const {
    return pushedBack_ ? lastUpper_ == 'M' && charCount_ - 2 == lineStart : charCount_ == lineStart;
  }
  // The reader has read beyond the letter of the line at `lineStart`.
  bool passed(int64_t lineStart) const { return charCount_ - (pushedBack_ ? 2 : 0) > lineStart; }
  // The end of the file was met since restart().
  bool endReached() const { return endReached_; }

  // Bodies of the lines, after their type letter. A line end before the last field makes a C, U
  // or M line Ignored, and a K line without its unit gets the unit "?" (what the writer records
  // for an empty unit); the line after it is read as usual.
  LineResult readConfig(int32_t& port, int32_t& meterType);  // port number 1..4, type 0..5
  LineResult readGraph(GraphLine& line);
  LineResult readSeries(RecordedTime& time, int32_t& intervalMs);
  // An entry's unit token is skipped. A token after an entry that does not begin with a digit is
  // the type letter of the next line: it is pushed back and the sample ends. A complete line
  // followed by the end of the file is Done; a line that the end of the file cuts off, even
  // right after an entry, is End.
  LineResult readSample(SampleLine& line);
  // Consumes the blank after the letter, then 1024 pairs of hex digits; `image` changes only when
  // the line is complete.
  LineResult readScreen(GraphicsScreen& image);

 private:
  bool refill();
  bool readTime(RecordedTime& time, bool& ok);
  // The M line read in place; false (nothing consumed) when it must be read token by token.
  bool readSampleInPlace(SampleLine& line);
  bool readInt(int32_t& value, bool& ok);
  bool readFloat(float& value, bool& ok);
  const char* emptyToken();

  platform::File* file_ = nullptr;
  Language lang_ = Language::English;
  bool inPlaceSamples_ = true;
  bool sampleValues_ = true;
  unsigned char buffer_[kReadBufferSize] = {};
  int fill_ = 0;
  int position_ = 0;
  bool pushedBack_ = false;
  unsigned char lastUpper_ = 0;
  int64_t charCount_ = 0;
  int64_t otherSeparatorNumbers_ = 0;
  bool endReached_ = false;
  char token_[kTokenLimit + 1] = {};
  std::size_t tokenLength_ = 0;
  bool lineFeedSinceToken_ = false;  // a line end was consumed since the last whole token
  bool atLineEnd_ = false;           // the last token ended its line; no character read since
};

// The first offset at or after `from` (> 0) where a line begins with "M " (the byte before it a
// line feed), looked for up to kLineSearch bytes on through readAt(); kNoLine when there is none.
// Where a file is read in pieces side by side, each piece starts at such a line.
inline constexpr int64_t kNoLine = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kLineSearch = 65536;
int64_t findSampleLine(platform::File& file, int64_t from);

// The number locale a file was written under, from the decimal separator of its first number in
// the writer's e-format ("1,4050e+000": German; "1.4050e+000": English), which every K line's
// corrections and every M line's values have. Nothing when the file holds no such number (a file
// of screen lines only). Reads from the start of the file up to that number; restart() before
// reading on.
std::optional<Language> detectNumberLanguage(RecordingReader& reader);

}  // namespace vq
