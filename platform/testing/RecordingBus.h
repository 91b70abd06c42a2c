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
  ReceiverId target{};
  Message message;
  bool delivered = false;  // false when the target was absent
};

class RecordingBus : public MessageBus {
 public:
  using MessageBus::post;
  using MessageBus::send;
  bool post(ReceiverId target, Message message) override;
  intptr_t send(ReceiverId target, Message message) override;

  void setSendResult(intptr_t result);  // 1 until set, as most handlers return
  template <ReceiverName E>
  void setAbsent(E target, bool absent = true) {
    setAbsent(receiverOf(target), absent);
  }
  void setAbsent(ReceiverId target, bool absent = true);

  std::vector<BusRecord> records() const;
  // The delivered posts or sends to one window, in order; count() of one message type.
  template <ReceiverName E>
  std::vector<Message> posted(E target) const {
    return delivered(receiverOf(target), false);
  }
  template <ReceiverName E>
  std::vector<Message> sent(E target) const {
    return delivered(receiverOf(target), true);
  }
  template <class T, ReceiverName E>
  int count(E target) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& r : records_) {
      if (r.delivered && r.target == target && std::holds_alternative<T>(r.message)) ++n;
    }
    return n;
  }
  template <ReceiverName E>
  int countViewUpdates(E target) const {
    return countViewUpdates(receiverOf(target));
  }
  int countViewUpdates(ReceiverId target) const;
  void clear();

 private:
  bool absent(ReceiverId target) const;
  std::vector<Message> delivered(ReceiverId target, bool sent) const;

  mutable std::mutex mutex_;
  std::vector<BusRecord> records_;
  std::array<bool, kReceiverSlots> absent_{};
  intptr_t sendResult_ = 1;
};

}  // namespace vq::platform::testing
