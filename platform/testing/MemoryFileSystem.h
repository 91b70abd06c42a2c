#pragma once
// An in-memory FileSystem for tests: files are byte strings by path; writes can be made to fall
// short, the disk to fill and to free again, creation and closing to fail, and reads to return few
// bytes at a time. Every write call is logged, so a test can check that a line went out in one
// call. Single-threaded test use, except that one writer thread may write while the test thread
// does not touch the fake, and that a file's sync() may run on another thread meanwhile.

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace vq::platform {

class MemoryFileSystem : public FileSystem {
 public:
  OpenResult createForWriting(const std::string& path, CreateMode mode) override;
  OpenResult openForReading(const std::string& path) override;

  // The content of a file, or "" when there is none.
  std::string content(const std::string& path) const;
  void setContent(const std::string& path, std::string bytes);
  bool exists(const std::string& path) const { return files_.count(path) != 0; }

  // Failure knobs.
  int createError = 0;         // an errno: createForWriting fails with it
  std::set<int> shortWrites;   // indices (from 0) of write calls that write half the bytes
  std::set<int> failedWrites;  // indices of write calls that write nothing and fail
  bool failClose = false;      // close() reports an error
  std::size_t readChunk = 0;   // non-zero: a read returns at most this many bytes
  // Bytes the disk still takes, shared by all files; -1: no limit. A write that does not fit
  // writes what fits, one with no room left fails; truncating gives the bytes back.
  long long spaceLeft = -1;
  // Called by every sync() on the syncing thread, before it counts (a test may hold it there).
  std::function<void()> onSync;

  // Every write call's bytes, in order, as handed to write().
  std::vector<std::string> writeCalls;
  int readCalls = 0;
  int seekCalls = 0;
  int truncateCalls = 0;
  // The sync() calls that ended, and the size of the file at the newest one.
  int syncCount() const { return syncs_.load(std::memory_order_acquire); }
  std::size_t syncedSize() const;

 private:
  class MemoryFile;
  std::map<std::string, std::shared_ptr<std::string>> files_;
  mutable std::mutex mutex_;  // the bytes and the counts between a writer and a syncing thread
  std::atomic<int> syncs_{0};
  std::size_t syncedSize_ = 0;
};

}  // namespace vq::platform
