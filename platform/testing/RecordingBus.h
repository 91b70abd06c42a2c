#pragma once
// A MessageBus that delivers nothing and records every post and send with its target and message.
// Sends return a configurable result; a window marked absent refuses posts (false) and sends (0),
// as the real bus does for a window that does not exist. Any thread may post and send.

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/MessageBus.h"
#include "platform/testing/MessagePrint.h"

namespace vq::platform::testing {

struct BusRecord {
  bool sent = false;  // send (true) or post (false)
  WindowId target{};
  Message message;
  bool delivered = false;  // false when the target was absent
};

class RecordingBus : public MessageBus {
 public:
  bool post(WindowId target, Message message) override;
  intptr_t send(WindowId target, Message message) override;

  void setSendResult(intptr_t result);  // 1 until set, as most handlers return
  void setAbsent(WindowId target, bool absent = true);

  std::vector<BusRecord> records() const;
  // The delivered posts or sends to one window, in order; count() of one message type.
  std::vector<Message> posted(WindowId target) const;
  std::vector<Message> sent(WindowId target) const;
  template <class T>
  int count(WindowId target) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& r : records_) {
      if (r.delivered && r.target == target && std::holds_alternative<T>(r.message)) ++n;
    }
    return n;
  }
  int countViewUpdates(WindowId target) const;
  void clear();

 private:
  bool absent(WindowId target) const;
  std::vector<Message> delivered(WindowId target, bool sent) const;

  mutable std::mutex mutex_;
  std::vector<BusRecord> records_;
  std::array<bool, static_cast<int>(WindowId::Count)> absent_{};
  intptr_t sendResult_ = 1;
};

}  // namespace vq::platform::testing
