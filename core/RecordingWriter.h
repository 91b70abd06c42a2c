#pragma once
// The recording file writer: U, C, K, M and Z lines of a ".CMM" file (format: docs/recording-file.md).
// Each line is formed whole in memory, with the number locale of the language current at that
// moment, and handed to the file in one write call; a short write is reported to the caller and
// the next line is attempted as usual.
//
// Ownership: one writer for the whole run (the application owns it); the references passed to the
// constructor must outlive it. It owns the open file.
//
// Threads: everything runs on the user-interface thread, except writeScreenLine, which the GDM 705
// reader thread calls in the graphics mode. That mode writes no other lines (the evaluation writes
// nothing then), so the file has one writer at a time; isRecording() is atomic, and open/close
// exclude a screen line being written, so a close never pulls the file from under the reader.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/Catalogue.h"
#include "core/Evaluation.h"
#include "core/GraphicsScreen.h"
#include "core/Tables.h"
#include "platform/Clock.h"
#include "platform/File.h"

namespace vq {

class RecordingWriter : public RecordingSink {
 public:
  // updateRateMs is read when a run writes its U line.
  RecordingWriter(const Tables& tables, const Catalogue& catalogue, platform::Clock& clock,
                  platform::FileSystem& files, const int32_t& updateRateMs);
  ~RecordingWriter() override;
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  // Creates or truncates the file. On success the recording is open and both "written" flags are
  // false; on failure nothing changes and `error` receives the system's error text.
  bool open(const std::string& path, std::string& error);
  // Closes the file. On success the recording is closed; on failure it stays open (a second
  // close then succeeds, the system having released the file anyway).
  bool close();

  bool isRecording() const override { return recording_.load(std::memory_order_acquire); }
  const std::string& path() const { return path_; }

  // A U line with the current update interval when none was written for this measurement, the C
  // and K lines when they were not, then the M line. False when any write fell short.
  bool writeRun(const SampleTime& time, const Readings& readings) override;

  // Each returns false when a write fell short; with no recording open they write nothing and
  // return true. writeSeriesLine sets recordHeaderWritten.
  bool writeSeriesLine(const SampleTime& time, int32_t intervalMs);
  bool writeConfigLines();
  bool writeSampleLine(const SampleTime& time, const Readings& readings);
  // Safe on the GDM 705 reader thread while the user-interface thread writes no lines.
  bool writeScreenLine(const GraphicsScreen& image);

  // Measurement start clears both; the graphics mode sets both, so that only Z lines follow.
  bool recordHeaderWritten() const { return headerWritten_; }
  bool recordConfigWritten() const { return configWritten_; }
  void setRecordHeaderWritten(bool written) { headerWritten_ = written; }
  void setRecordConfigWritten(bool written) { configWritten_ = written; }

 private:
  bool writeLine(const char* line, int length);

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
};

}  // namespace vq
