#include "core/RecordingWriter.h"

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

  void add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const std::size_t room = sizeof text_ - length_;
    const int n = platform::formatTextV(text_ + length_, room, lang_, format, args);
    va_end(args);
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
  line.add("%02d/%02d/%02d %02d:%02d:%02d", t.month, t.day, ((t.year % 100) + 100) % 100, t.hour,
           t.minute, t.second);
}

}  // namespace

RecordingWriter::RecordingWriter(const Tables& tables, const Catalogue& catalogue,
                                 platform::Clock& clock, platform::FileSystem& files,
                                 const int32_t& updateRateMs)
    : tables_(tables), catalogue_(catalogue), clock_(clock), files_(files), updateRateMs_(updateRateMs) {}

RecordingWriter::~RecordingWriter() { close(); }

bool RecordingWriter::open(const std::string& path, std::string& error) {
  platform::OpenResult opened = files_.createForWriting(path);
  if (!opened.file) {
    error = opened.error;
    return false;
  }
  std::lock_guard<std::mutex> lock(fileMutex_);
  if (file_) file_->close();
  file_ = std::move(opened.file);
  path_ = path;
  headerWritten_ = false;
  configWritten_ = false;
  recording_.store(true, std::memory_order_release);
  return true;
}

bool RecordingWriter::close() {
  std::lock_guard<std::mutex> lock(fileMutex_);
  if (!file_) {
    recording_.store(false, std::memory_order_release);
    return true;
  }
  if (!file_->close()) return false;
  file_.reset();
  recording_.store(false, std::memory_order_release);
  return true;
}

bool RecordingWriter::writeLine(const char* line, int length) {
  if (!file_) return true;  // no recording open: nothing to write
  return file_->write(line, static_cast<std::size_t>(length)) == length;
}

bool RecordingWriter::writeRun(const SampleTime& time, const Readings& readings) {
  if (!isRecording()) return true;
  bool ok = true;
  if (!headerWritten_) ok = writeSeriesLine(time, updateRateMs_) && ok;
  if (!configWritten_) {
    configWritten_ = true;
    ok = writeConfigLines() && ok;
  }
  return writeSampleLine(time, readings) && ok;
}

bool RecordingWriter::writeSeriesLine(const SampleTime& time, int32_t intervalMs) {
  headerWritten_ = true;
  Line line(catalogue_.language());
  line.add("U ");
  addDateTime(line, clock_, time);
  line.add(" %3d%6d\n", static_cast<int>(time.millis), static_cast<int>(intervalMs));
  return line.fits() && writeLine(line.text(), line.length());
}

bool RecordingWriter::writeConfigLines() {
  const Language lang = catalogue_.language();
  bool ok = true;
  for (int p = 0; p < kPortCount; ++p) {
    const int meterType = tables_.ports[p].meterType;
    if (meterType == meter::None) continue;
    Line line(lang);
    line.add("C %d %d\n", p + 1, meterType);
    ok = line.fits() && writeLine(line.text(), line.length()) && ok;
  }
  for (int g = 0; g < kGraphCount; ++g) {
    const GraphRecord& graph = tables_.graphs[g];
    if (graph.slotFree) continue;
    char unit[5];
    unitField(graph.unitText, sizeof graph.unitText - 1, unit);
    Line line(lang);
    line.add("K %d %d %d %d", g + 1, graph.source[0] + 1, graph.source[1] + 1, graph.source[2] + 1);
    line.add(" %1d %1d %1d %1d %1d %1d %12.4e %12.4e %12.4e %s\n", graph.operation[0],
             graph.operation[1], graph.correctionOp[0], graph.correctionOp[1],
             graph.correctionOp[2], graph.colour, static_cast<double>(graph.correction[0]),
             static_cast<double>(graph.correction[1]), static_cast<double>(graph.correction[2]),
             unit);
    ok = line.fits() && writeLine(line.text(), line.length()) && ok;
  }
  return ok;
}

bool RecordingWriter::writeSampleLine(const SampleTime& time, const Readings& readings) {
  char line[kSampleLineRoom];
  const int length = formatSampleLine(line, catalogue_.language(), clock_.toLocal(time.seconds),
                                      time.millis, readings);
  return writeLine(line, length);
}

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
  std::lock_guard<std::mutex> lock(fileMutex_);
  return writeLine(line, static_cast<int>(sizeof line));
}

}  // namespace vq
