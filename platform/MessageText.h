#pragma once
// A message's owned text, stored inline so that posting a status text never allocates (the
// evaluation posts them and must not allocate). Longer texts are cut at a UTF-8 character boundary.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vq::platform {

class MessageText {
 public:
  static constexpr std::size_t kCapacity = 255;

  MessageText() = default;
  MessageText(std::string_view text) { assign(text); }  // NOLINT: implicit by design
  MessageText(const char* text) { assign(text ? std::string_view(text) : std::string_view()); }
  MessageText(const std::string& text) { assign(text); }
  MessageText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  std::string_view view() const { return {data_, size_}; }
  const char* c_str() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  operator std::string() const { return std::string(view()); }
  operator std::string_view() const { return view(); }
  friend bool operator==(const MessageText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const MessageText& a, const MessageText& b) {
    return a.view() == b.view();
  }

 private:
  void assign(std::string_view text) {
    std::size_t n = std::min(text.size(), kCapacity);
    // Never end inside a UTF-8 sequence: back up over continuation bytes.
    if (n < text.size()) {
      while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(data_, text.data(), n);
    data_[n] = '\0';
    size_ = static_cast<uint16_t>(n);
  }

  char data_[kCapacity + 1] = {};
  uint16_t size_ = 0;
};

}  // namespace vq::platform
