#pragma once
// An in-memory FileSystem for tests: files are byte strings by path; writes can be made to fall
// short, creation and closing to fail, and reads to return few bytes at a time. Every write call is
// logged, so a test can check that a line went out in one call. Single-threaded test use, except
// that one writer thread may write while the test thread does not touch the fake.

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/File.h"

namespace vq::platform {

class MemoryFileSystem : public FileSystem {
 public:
  OpenResult createForWriting(const std::string& path) override;
  OpenResult openForReading(const std::string& path) override;

  // The content of a file, or "" when there is none.
  std::string content(const std::string& path) const;
  void setContent(const std::string& path, std::string bytes);
  bool exists(const std::string& path) const { return files_.count(path) != 0; }

  // Failure knobs.
  std::string createError;    // non-empty: createForWriting fails with this text
  std::set<int> shortWrites;  // indices (from 0) of write calls that write half the bytes
  bool failClose = false;     // close() reports an error
  std::size_t readChunk = 0;  // non-zero: a read returns at most this many bytes

  // Every write call's bytes, in order, as handed to write().
  std::vector<std::string> writeCalls;
  int readCalls = 0;
  int seekCalls = 0;

 private:
  class MemoryFile;
  std::map<std::string, std::shared_ptr<std::string>> files_;
};

}  // namespace vq::platform
