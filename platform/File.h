#pragma once
// An open file of the recording writer or the playback reader, behind an interface so that tests
// can make writes fall short. Files are opened through a FileSystem (platform/FileSystem.h).
//
// Ownership: the opener hands the caller the only reference to the file; destroying it closes it.
// A File is used by one thread at a time (the owner documents any hand-over), except that sync()
// may run on one other thread while the owner reads or writes, never while it closes, and that
// readAt() may run on several threads at once while the owner does not close the file.

#include <cstddef>
#include <cstdint>

namespace vq::platform {

class File {
 public:
  virtual ~File() = default;
  // One read call: up to size bytes. Returns the count, 0 at the end of the file, -1 on error.
  virtual long read(void* buffer, std::size_t size) = 0;
  // One write call: returns the count written, which may be less than size, or -1 on error.
  virtual long write(const void* data, std::size_t size) = 0;
  // Sets the position for the next read or write (from the start). False on failure.
  virtual bool seek(int64_t offset) = 0;
  // One read call at `offset`, leaving the position as it is: the count, 0 at the end of the
  // file, -1 on error. A file that cannot (a pipe, most test files) reports false in readsAt()
  // and -1 here.
  virtual bool readsAt() const { return false; }
  virtual long readAt(void*, std::size_t, int64_t) { return -1; }
  // Cuts the file to `size` bytes and sets the position there. False on failure, and where the
  // file cannot be cut (a device).
  virtual bool truncate(int64_t) { return false; }
  // Brings what was written to the disk. False when the system reported that it could not; a file
  // that has nothing to bring there (a device, a file only read) returns true.
  virtual bool sync() { return true; }
  // Releases the file. False when the system reported an error; the file is released either way,
  // so a second call does nothing and returns true.
  virtual bool close() = 0;
};

// A view of a file that reads at offsets (readsAt()), with a position of its own: several views
// read one file side by side. Reads only; the viewed file must outlive the view.
class FileView final : public File {
 public:
  explicit FileView(File& base) : base_(base) {}
  long read(void* buffer, std::size_t size) override {
    const long n = base_.readAt(buffer, size, position_);
    if (n > 0) position_ += n;
    return n;
  }
  bool readsAt() const override { return true; }
  long readAt(void* buffer, std::size_t size, int64_t offset) override {
    return base_.readAt(buffer, size, offset);
  }
  long write(const void*, std::size_t) override { return -1; }
  bool seek(int64_t offset) override {
    if (offset < 0) return false;
    position_ = offset;
    return true;
  }
  bool close() override { return true; }

 private:
  File& base_;
  int64_t position_ = 0;
};

}  // namespace vq::platform
