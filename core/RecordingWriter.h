#pragma once
// The recording file writer: U, C, K, M and Z lines of a ".CMM" file (format:
// docs/recording-file.md). Each line is formed whole in memory, with the number locale of the
// language current at that moment, and handed to the file in one write call. What a write leaves
// unwritten (the disk is full) is kept and written before any later byte, so the file never holds a
// cut line followed by another: a line is either completed once there is room, or lost whole while
// the kept rest still waits, and Close cuts a rest that never went out off again. The caller is
// told of every line that did not go out whole at once; the writer counts the lines lost. A thread
// of its own (RecordingSyncer) brings the lines to the disk at most once a second, and Close does
// too.
//
// Ownership: one writer for the whole run (the application owns it); the references passed to the
// constructor must outlive it. It owns the open file.
//
// Threads: everything runs on the user-interface thread, except writeScreenLine, which the GDM 705
// reader thread calls in the graphics mode. That mode writes no other lines (the evaluation writes
// nothing then), so the file has one writer at a time; isRecording() is atomic, and open/close
// exclude a screen line being written, so a close never pulls the file from under the reader.
// The syncer's thread only syncs the file, between open and close; the loss counts are atomic.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/Catalogue.h"
#include "core/GraphicsScreen.h"
#include "core/RecordingSink.h"
#include "core/RecordingSyncer.h"
#include "core/SampleLineText.h"
#include "core/Tables.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace vq {

class RecordingWriter : public RecordingSink {
 public:
  // updateRateMs is read when a run writes its U line.
  RecordingWriter(const Tables& tables, const Catalogue& catalogue, platform::Clock& clock,
                  platform::FileSystem& files, const int32_t& updateRateMs);
  ~RecordingWriter() override;
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  // Creates the file (or truncates it, where `mode` allows). On success the recording is open,
  // both "written" flags are false and the counts of lost lines are 0; on failure nothing changes
  // and `error` receives the reason (the system's text, or one of the current language).
  bool open(const std::string& path, platform::CreateMode mode, std::string& error);
  // The same, replacing an existing file (as after the file dialog's question).
  bool open(const std::string& path, std::string& error) {
    return open(path, platform::CreateMode::Replace, error);
  }
  // Brings the file to the disk and closes it, cutting off a line that never went out whole. On
  // success the recording is closed; on failure (the system could not sync or close it) it stays
  // open, and a second close then succeeds, the system having released the file anyway.
  bool close();

  bool isRecording() const override { return recording_.load(std::memory_order_acquire); }
  const std::string& path() const { return path_; }

  // A U line with the current update interval when none was written for this measurement, the C
  // and K lines when they were not, then the M line. False when any write fell short.
  bool writeRun(const SampleTime& time, const Readings& readings) override;
  // The same for a sample measured elsewhere (a watched station's), whose series runs at
  // `intervalMs`.
  bool writeReceived(const SampleTime& time, const LineValues& values, int32_t intervalMs);

  // Each returns false when a write fell short; with no recording open they write nothing and
  // return true. writeSeriesLine sets recordHeaderWritten.
  bool writeSeriesLine(const SampleTime& time, int32_t intervalMs);
  bool writeConfigLines();
  bool writeSampleLine(const SampleTime& time, const Readings& readings);
  bool writeSampleLine(const SampleTime& time, const LineValues& values);
  // Safe on the GDM 705 reader thread while the user-interface thread writes no lines.
  bool writeScreenLine(const GraphicsScreen& image);

  // What the recording lost since it was opened (still readable after Close). Sample lines are M
  // and Z lines; other lines count only when they did not reach the file by the end (a series
  // header that failed is written again before the next sample).
  long sampleLines() const { return sampleLines_.load(std::memory_order_relaxed); }
  long sampleLinesLost() const { return sampleLinesLost_.load(std::memory_order_relaxed); }
  long otherLinesLost() const {
    return otherLinesLost_.load(std::memory_order_relaxed) + headerLinesMissing_;
  }
  // The system reported that it could not bring written lines to the disk.
  bool syncFailed() const { return syncFailed_.load(std::memory_order_relaxed); }

  // Measurement start clears both; the graphics mode sets both, so that only Z lines follow.
  bool recordHeaderWritten() const { return headerWritten_; }
  bool recordConfigWritten() const { return configWritten_; }
  void setRecordHeaderWritten(bool written) { headerWritten_ = written; }
  void setRecordConfigWritten(bool written) { configWritten_ = written; }

 private:
  // The U, C and K lines that this measurement's file still lacks; false when a write fell short.
  bool writeMissingHeader(const SampleTime& time, int32_t intervalMs);
  template <typename Values>
  bool writeM(const SampleTime& time, const Values& values);

  // The longest line: a Z line.
  static constexpr std::size_t kLongestLine = 2 + 2 * kGraphicsScreenSize + 1;

  // Writes what is still to go out of the last line, then this one. True when the line is in the
  // file whole; false when it is kept to go out later, or lost (counted) because an earlier rest
  // is still waiting.
  bool writeLine(const char* line, std::size_t length, std::atomic<long>& lostCount);
  // writeLine for a line formed in memory; one that did not fit its buffer is lost.
  bool writeFormed(const char* text, int length, bool fits, std::atomic<long>& lostCount);
  // Writes as much of the rest as the system takes; true when none is left.
  bool writeRest();

  const Tables& tables_;
  const Catalogue& catalogue_;
  platform::Clock& clock_;
  platform::FileSystem& files_;
  const int32_t& updateRateMs_;

  std::mutex fileMutex_;  // open/close against writeScreenLine
  std::unique_ptr<platform::File> file_;
  std::atomic<bool> recording_{false};
  std::string path_;
  bool headerWritten_ = false;
  bool configWritten_ = false;

  // The part of the newest line that the system has not taken yet, and where the file's last
  // whole line ends. One writer at a time (see above).
  char rest_[kLongestLine] = {};
  std::size_t restLength_ = 0;
  std::atomic<long>* restLostCount_ = nullptr;  // counts the rest if Close has to cut it off
  int64_t fileSize_ = 0;
  int64_t wholeSize_ = 0;

  std::atomic<long> sampleLines_{0};
  std::atomic<long> sampleLinesLost_{0};
  std::atomic<long> otherLinesLost_{0};
  int headerLinesMissing_ = 0;  // of the newest header attempt; user-interface thread
  std::atomic<bool> syncFailed_{false};
  RecordingSyncer syncer_;
};

}  // namespace vq
