#pragma once
// Standard output in large blocks for the listings that print a line per sample (csv, play): one
// write per megabyte instead of a formatted print per line. Lines are formed in place: room()
// gives space for one line, commit() takes what was written there. Anything printed to stdout
// by other means must come after flush(), which the destructor calls.

#include <cstddef>
#include <cstdio>
#include <memory>

namespace vq::tool {

class OutputBlock {
 public:
  static constexpr std::size_t kSize = std::size_t{1} << 20;

  OutputBlock() : block_(new char[kSize]) {}
  ~OutputBlock() { flush(); }
  OutputBlock(const OutputBlock&) = delete;
  OutputBlock& operator=(const OutputBlock&) = delete;

  // Space for at most `bytes` (well below kSize) at the end of the block.
  char* room(std::size_t bytes) {
    if (used_ + bytes > kSize) flush();
    return block_.get() + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - block_.get()); }
  void flush() {
    if (used_ > 0) std::fwrite(block_.get(), 1, used_, stdout);
    used_ = 0;
    std::fflush(stdout);
  }

 private:
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

}  // namespace vq::tool
