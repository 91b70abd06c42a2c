/*
 * Opening a path hands out a handle that shares the path's byte string and keeps its own position
 * and open flag. A handle either reads or writes, never both. Writes pass through the failure
 * knobs of the file system before they reach the bytes, and the counters and the write log live
 * there too. Each handle keeps a reference to the file system, which must therefore outlive it.
 */
#include "platform/testing/MemoryFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vq::platform {

class MemoryFileSystem::MemoryFile : public File {
 public:
  MemoryFile(MemoryFileSystem& fs, std::shared_ptr<std::string> bytes, bool writable)
      : fs_(fs), bytes_(std::move(bytes)), writable_(writable) {}

  long read(void* buffer, std::size_t size) override {
    ++fs_.readCalls;
    if (!open_ || writable_) return -1;
    if (fs_.readChunk != 0) size = std::min(size, fs_.readChunk);
    if (position_ >= bytes_->size()) return 0;
    const std::size_t n = std::min(size, bytes_->size() - position_);
    std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
    return static_cast<long>(n);
  }

  long write(const void* data, std::size_t size) override {
    if (!open_ || !writable_) return -1;
    std::lock_guard<std::mutex> lock(fs_.mutex_);
    // The index is taken before the call is logged, so the first write is 0. A write that fails
    // below still uses up its index; one refused above does not.
    const int index = static_cast<int>(fs_.writeCalls.size());
    fs_.writeCalls.emplace_back(static_cast<const char*>(data), size);
    if (fs_.failedWrites.count(index)) return -1;
    // The limits combine: 5 bytes at a short index become 2, and with 1 byte of space left only 1
    // is written.
    std::size_t n = fs_.shortWrites.count(index) ? size / 2 : size;
    if (fs_.spaceLeft >= 0) {
      if (size > 0 && fs_.spaceLeft == 0) return -1;  // the disk is full
      n = std::min(n, static_cast<std::size_t>(fs_.spaceLeft));
      fs_.spaceLeft -= static_cast<long long>(n);
    }
    // After a seek past the end the gap is filled with zero bytes: 3 bytes, a seek to 5 and a
    // write of 2 give 7.
    if (bytes_->size() < position_ + n) bytes_->resize(position_ + n);
    std::memcpy(bytes_->data() + position_, data, n);
    position_ += n;
    return static_cast<long>(n);
  }

  bool seek(int64_t offset) override {
    ++fs_.seekCalls;
    if (!open_ || offset < 0) return false;
    position_ = static_cast<std::size_t>(offset);
    return true;
  }

  bool truncate(int64_t size) override {
    if (!open_ || !writable_ || size < 0) return false;
    std::lock_guard<std::mutex> lock(fs_.mutex_);
    ++fs_.truncateCalls;
    const auto n = static_cast<std::size_t>(size);
    if (fs_.spaceLeft >= 0 && n < bytes_->size())
      fs_.spaceLeft += static_cast<long long>(bytes_->size() - n);
    bytes_->resize(n);
    // The next write continues at the new end.
    position_ = n;
    return true;
  }

  bool sync() override {
    if (!open_) return true;
    // Called before the lock is taken, so a test can hold the sync here while another thread still
    // writes.
    if (fs_.onSync) fs_.onSync();
    std::lock_guard<std::mutex> lock(fs_.mutex_);
    fs_.syncedSize_ = bytes_->size();
    fs_.syncs_.fetch_add(1, std::memory_order_release);
    return true;
  }

  bool close() override {
    // A second close succeeds even when the first reported failClose, as the handle is closed
    // either way.
    if (!open_) return true;
    open_ = false;
    return !fs_.failClose;
  }

 private:
  MemoryFileSystem& fs_;
  std::shared_ptr<std::string> bytes_;
  bool writable_;
  bool open_ = true;
  std::size_t position_ = 0;
};

OpenResult MemoryFileSystem::createForWriting(const std::string& path, CreateMode mode) {
  OpenResult result;
  if (createError != 0) {
    result.error = systemError(createError, path);
    return result;
  }
  if (mode == CreateMode::New && exists(path)) {
    result.error = systemError(EEXIST, path);
    return result;
  }
  auto& bytes = files_[path];
  // A new string instead of clearing the old one: handles opened earlier keep the bytes they had.
  bytes = std::make_shared<std::string>();
  result.file = std::make_unique<MemoryFile>(*this, bytes, true);
  return result;
}

OpenResult MemoryFileSystem::openForReading(const std::string& path) {
  OpenResult result;
  auto it = files_.find(path);
  if (it == files_.end()) {
    result.error = systemError(ENOENT, path);
    return result;
  }
  result.file = std::make_unique<MemoryFile>(*this, it->second, false);
  return result;
}

std::size_t MemoryFileSystem::syncedSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return syncedSize_;
}

std::string MemoryFileSystem::content(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = files_.find(path);
  return it == files_.end() ? std::string() : *it->second;
}

void MemoryFileSystem::setContent(const std::string& path, std::string bytes) {
  files_[path] = std::make_shared<std::string>(std::move(bytes));
}

}  // namespace vq::platform
