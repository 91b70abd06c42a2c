/*
 * Turns measurements into the text lines of a recording and hands them to the file, so that a
 * write the system takes only in part never leaves two lines run together. Writing a run or a
 * received sample first supplies the U, C and K lines still lacking, then the M line. Lines that
 * fit their buffer end in writeLine, which keeps an unwritten end in rest_ for the next call or
 * for close. A line counts as lost when it was too long to form, when it was turned away behind a
 * waiting rest, or when close had to cut it off.
 */
#include "core/RecordingWriter.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "core/SampleLineText.h"
#include "platform/NumberFormat.h"

namespace vq {
namespace {

// Room for the longest C, K, U or M line, even with out-of-range numbers in the tables.
constexpr std::size_t kLineRoom = 512;

// A line being formed: appends formatted text and remembers whether it all fitted.
class Line {
 public:
  explicit Line(Language lang) : lang_(lang) {}

  // Once one piece fails to fit, fits_ stays false whatever is added later, so a single check
  // after the last add covers the whole line.
  void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const std::size_t room = sizeof text_ - length_;
    const int n = platform::formatTextV(text_ + length_, room, lang_, format, args);
    va_end(args);
    // The terminator needs a byte too: with 12 bytes of room, 11 characters fit and 12 do not. On
    // a failure length_ moves to the array's last byte, which leaves later calls a room of 1
    // instead of an index past the end.
    if (n < 0 || static_cast<std::size_t>(n) >= room) {
      fits_ = false;
      length_ = sizeof text_ - 1;
    } else {
      length_ += static_cast<std::size_t>(n);
    }
  }

  const char* text() const { return text_; }
  int length() const { return static_cast<int>(length_); }
  bool fits() const { return fits_; }

 private:
  Language lang_;
  char text_[kLineRoom] = {};
  std::size_t length_ = 0;
  bool fits_ = true;
};

// "MM/DD/YY HH:MM:SS" of the time stamp whose milliseconds follow. Reading the clock again here
// would stamp a sample taken just before a second boundary one second late.
void addDateTime(Line& line, platform::Clock& clock, const SampleTime& time) {
  const LocalTime t = clock.toLocal(time.seconds);
  // A negative year has a negative remainder, hence the added 100 before the second one: 2031
  // gives 31 and -1 gives 99.
  line.add("%02d/%02d/%02d %02d:%02d:%02d", t.month, t.day, ((t.year % 100) + 100) % 100, t.hour,
           t.minute, t.second);
}

}  // namespace

RecordingWriter::RecordingWriter(const Tables& tables, const Catalogue& catalogue,
                                 platform::Clock& clock, platform::FileSystem& files,
                                 const int32_t& updateRateMs)
    : tables_(tables),
      catalogue_(catalogue),
      clock_(clock),
      files_(files),
      updateRateMs_(updateRateMs) {}

RecordingWriter::~RecordingWriter() { close(); }

bool RecordingWriter::open(const std::string& path, platform::CreateMode mode, std::string& error) {
  // The new file is created before the lock is taken and before any member changes, which is why a
  // failure leaves a running recording as it was.
  platform::OpenResult opened = files_.createForWriting(path, mode);
  if (!opened.file) {
    error =
        opened.error.code != platform::ErrorCode::SymbolicLink
            ? platform::fileErrorText(opened.error, catalogue_.language())
        : catalogue_.language() == Language::German
            ? "ist ein symbolischer Link; eine Aufzeichnung wird nie über einen Link geschrieben"
            : "is a symbolic link; a recording is never written through a link";
    return false;
  }
  std::lock_guard<std::mutex> lock(fileMutex_);
  // The sync thread works on a reference to the old file, so it must have ended before that file
  // is closed and replaced.
  syncer_.stop();
  if (file_) file_->close();
  file_ = std::move(opened.file);
  path_ = path;
  headerWritten_ = false;
  configWritten_ = false;
  restLength_ = 0;
  fileSize_ = 0;
  wholeSize_ = 0;
  sampleLines_.store(0, std::memory_order_relaxed);
  sampleLinesLost_.store(0, std::memory_order_relaxed);
  otherLinesLost_.store(0, std::memory_order_relaxed);
  headerLinesMissing_ = 0;
  syncFailed_.store(false, std::memory_order_relaxed);
  syncer_.start(*file_);
  // Set last, with release order: a thread that reads true through isRecording() also sees the new
  // file and the cleared counts.
  recording_.store(true, std::memory_order_release);
  return true;
}

bool RecordingWriter::close() {
  std::lock_guard<std::mutex> lock(fileMutex_);
  // With nothing open this succeeds, so the destructor can call it after an explicit close.
  if (!file_) {
    recording_.store(false, std::memory_order_release);
    return true;
  }
  syncer_.stop();
  // A kept rest gets its last try here. restLostCount_ was set when the rest was kept, so a loss
  // goes to the count for that kind of line.
  if (restLength_ > 0 && !writeRest()) {
    // The line never went out whole: cut it off again, so that the file ends with a whole line
    // (a device such as /dev/full cannot be cut and keeps nothing anyway).
    restLostCount_->fetch_add(1, std::memory_order_relaxed);
    restLength_ = 0;
    if (fileSize_ != wholeSize_ && file_->truncate(wholeSize_)) fileSize_ = wholeSize_;
  }
  // Moved rather than copied: otherLinesLost() adds the two, so its result does not change here,
  // and a second close after a failed one adds 0.
  otherLinesLost_.fetch_add(headerLinesMissing_, std::memory_order_relaxed);
  headerLinesMissing_ = 0;
  bool ok = !syncer_.takeFailure() && file_->sync();
  if (!ok) syncFailed_.store(true, std::memory_order_relaxed);
  // The call stands before "&& ok" so that the file is closed even when the sync failed.
  ok = file_->close() && ok;
  if (!ok) return false;
  file_.reset();
  recording_.store(false, std::memory_order_release);
  return true;
}

bool RecordingWriter::writeRest() {
  while (restLength_ > 0) {
    const long n = file_->write(rest_, restLength_);
    if (n <= 0) return false;
    const std::size_t taken = std::min(static_cast<std::size_t>(n), restLength_);
    // The unsent bytes move to the front, so the next write starts at rest_[0] again: of 15 bytes
    // with 6 taken, 9 remain. The ranges may overlap, which rules out memcpy.
    std::memmove(rest_, rest_ + taken, restLength_ - taken);
    restLength_ -= taken;
    fileSize_ += static_cast<int64_t>(taken);
    syncer_.noteWritten();
  }
  // Reached only with the rest gone, so the end of the file is the end of a whole line again; a
  // partial success leaves wholeSize_ where it was.
  wholeSize_ = fileSize_;
  return true;
}

bool RecordingWriter::writeLine(const char* line, std::size_t length,
                                std::atomic<long>& lostCount) {
  if (!file_) return true;  // no recording open: nothing to write
  // A sync that failed may have lost lines that were written whole: the caller reports it.
  bool ok = true;
  if (syncer_.takeFailure()) {
    syncFailed_.store(true, std::memory_order_relaxed);
    ok = false;
  }
  // Nothing may follow a cut line but its own rest, or playback would merge the two lines.
  if (restLength_ > 0 && !writeRest()) {
    // It is the new line that is lost here, before a byte of it is written; the older rest keeps
    // waiting and is not counted.
    lostCount.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // When the system takes nothing, the whole line has to go into rest_, so the length is bounded
  // by that array before the copy below.
  length = std::min(length, sizeof rest_);
  std::size_t done = 0;
  while (done < length) {
    const long n = file_->write(line + done, length - done);
    if (n <= 0) break;
    done += std::min(static_cast<std::size_t>(n), length - done);
  }
  fileSize_ += static_cast<int64_t>(done);
  if (done > 0) syncer_.noteWritten();
  if (done == length) {
    wholeSize_ = fileSize_;
    return ok;
  }
  // For example, a 40-byte line at file size 1000 of which 25 bytes are taken leaves fileSize_ at
  // 1025, wholeSize_ at 1000 and 15 bytes in rest_. The next line sends those 15 first; if they
  // never go out, close cuts the file back to 1000. The line is not counted as lost yet, although
  // the result is false.
  restLength_ = length - done;
  std::memcpy(rest_, line + done, restLength_);
  restLostCount_ = &lostCount;
  return false;
}

bool RecordingWriter::writeFormed(const char* text, int length, bool fits,
                                  std::atomic<long>& lostCount) {
  if (fits) return writeLine(text, static_cast<std::size_t>(length), lostCount);
  // Nothing of an overlong line is written, so no rest arises from it. Without an open file there
  // is nothing to lose, and the count stays.
  if (file_) lostCount.fetch_add(1, std::memory_order_relaxed);
  return false;
}

bool RecordingWriter::writeMissingHeader(const SampleTime& time, int32_t intervalMs) {
  if (headerWritten_ && configWritten_) return true;
  bool ok = true;
  // Samples without the series, port and graph lines before them play back as nothing: header
  // lines lost while an earlier line waited for room are written again with the next sample.
  const long lostBefore = otherLinesLost_.load(std::memory_order_relaxed);
  if (!headerWritten_) {
    ok = writeSeriesLine(time, intervalMs) && ok;
    // Decided by the loss count, not by the result: a U line that was cut short waits in rest_ and
    // will still go out, so writing it again would duplicate it.
    headerWritten_ = otherLinesLost_.load(std::memory_order_relaxed) == lostBefore;
  }
  if (!configWritten_) {
    const long lostBeforeConfig = otherLinesLost_.load(std::memory_order_relaxed);
    configWritten_ = true;
    ok = writeConfigLines() && ok;
    // One lost C or K line clears the flag for the whole set, and the next sample writes all of
    // them again.
    configWritten_ = otherLinesLost_.load(std::memory_order_relaxed) == lostBeforeConfig;
  }
  // Lost only if no later attempt gets them through (Close counts what is still missing).
  const long lost = otherLinesLost_.load(std::memory_order_relaxed) - lostBefore;
  // Takes this attempt's losses back out of the total and holds them apart. If 3 lines were lost,
  // headerLinesMissing_ becomes 3; a next attempt that loses none sets it to 0, so repeated
  // attempts do not add up.
  otherLinesLost_.fetch_sub(lost, std::memory_order_relaxed);
  headerLinesMissing_ = static_cast<int>(lost);
  return ok;
}

bool RecordingWriter::writeRun(const SampleTime& time, const Readings& readings) {
  if (!isRecording()) return true;
  const bool ok = writeMissingHeader(time, updateRateMs_);
  // The sample line is tried even after a header failure, because the call stands before "&& ok".
  return writeSampleLine(time, readings) && ok;
}

bool RecordingWriter::writeReceived(const SampleTime& time, const LineValues& values,
                                    int32_t intervalMs) {
  if (!isRecording()) return true;
  const bool ok = writeMissingHeader(time, intervalMs);
  return writeSampleLine(time, values) && ok;
}

bool RecordingWriter::writeSeriesLine(const SampleTime& time, int32_t intervalMs) {
  headerWritten_ = true;
  Line line(catalogue_.language());
  line.add("U ");
  addDateTime(line, clock_, time);
  // 7 ms and an interval of 500 give "   7   500" after the time; the padding keeps the columns
  // fixed.
  line.add(" %3d%6d\n", static_cast<int>(time.millis), static_cast<int>(intervalMs));
  return writeFormed(line.text(), line.length(), line.fits(), otherLinesLost_);
}

bool RecordingWriter::writeConfigLines() {
  const Language lang = catalogue_.language();
  bool ok = true;
  for (int p = 0; p < kPortCount; ++p) {
    const int meterType = tables_.ports[p].meterType;
    if (meterType == meter::None) continue;
    Line line(lang);
    line.add("C %d %d\n", p + 1, meterType);
    ok = writeFormed(line.text(), line.length(), line.fits(), otherLinesLost_) && ok;
  }
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables_.graphs[g];
    if (graph.slotFree) continue;
    char unit[5];
    unitField(graph.unitText, sizeof graph.unitText - 1, unit);
    Line line(lang);
    // Graph and source indexes count from 0 in the tables and from 1 in the file, as the ports do
    // above.
    line.add("K %d %d %d %d", g + 1, graph.source[0] + 1, graph.source[1] + 1, graph.source[2] + 1);
    line.add(" %1d %1d %1d %1d %1d %1d %12.4e %12.4e %12.4e %s\n", graph.operation[0],
             graph.operation[1], graph.correctionOp[0], graph.correctionOp[1],
             graph.correctionOp[2], graph.colour, static_cast<double>(graph.correction[0]),
             static_cast<double>(graph.correction[1]), static_cast<double>(graph.correction[2]),
             unit);
    ok = writeFormed(line.text(), line.length(), line.fits(), otherLinesLost_) && ok;
  }
  return ok;
}

template <typename Values>
bool RecordingWriter::writeM(const SampleTime& time, const Values& values) {
  char line[kSampleLineRoom];
  const int length = formatSampleLine(line, catalogue_.language(), clock_.toLocal(time.seconds),
                                      time.millis, values);
  // Counts each sample line attempted while a file is open, including those that end up in
  // sampleLinesLost_.
  if (file_) sampleLines_.fetch_add(1, std::memory_order_relaxed);
  return writeLine(line, static_cast<std::size_t>(length), sampleLinesLost_);
}

bool RecordingWriter::writeSampleLine(const SampleTime& time, const Readings& readings) {
  return writeM(time, readings);
}

bool RecordingWriter::writeSampleLine(const SampleTime& time, const LineValues& values) {
  return writeM(time, values);
}

// Each byte becomes two characters, with a space for a leading zero: 0x07 gives " 7" and 0x3f
// gives "3f". The array has no terminator, so its size is exactly the line's length.
bool RecordingWriter::writeScreenLine(const GraphicsScreen& image) {
  static constexpr char kHex[] = "0123456789abcdef";
  char line[2 + 2 * kGraphicsScreenSize + 1];
  line[0] = 'Z';
  line[1] = ' ';
  char* out = line + 2;
  for (uint8_t byte : image) {
    *out++ = byte < 16 ? ' ' : kHex[byte >> 4];
    *out++ = kHex[byte & 15];
  }
  *out = '\n';
  // The line is already formed, so open and close wait only for the write itself. writeLine takes
  // no lock of its own and relies on this one here.
  std::lock_guard<std::mutex> lock(fileMutex_);
  if (file_) sampleLines_.fetch_add(1, std::memory_order_relaxed);
  return writeLine(line, sizeof line, sampleLinesLost_);
}

}  // namespace vq
