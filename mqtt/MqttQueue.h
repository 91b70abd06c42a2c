#pragma once
// The messages waiting for the broker, at most `capacity` of them: when a new one finds the queue
// full the oldest goes, and is counted. Not thread-safe: its owner holds a lock around it.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "mqtt/MqttMessage.h"

namespace vq::mqtt {

inline constexpr std::size_t kDefaultQueueBound = 100000;

class MqttQueue {
 public:
  explicit MqttQueue(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

  // Appends; drops the oldest first when full.
  void push(MqttMessage message);
  // Puts back at the front a message that could not be handed on; it is the oldest again (and
  // is dropped rather than a newer one if the queue is full).
  void pushFront(MqttMessage message);
  bool pop(MqttMessage& out);

  std::size_t size() const { return messages_.size(); }
  bool empty() const { return messages_.empty(); }
  std::size_t capacity() const { return capacity_; }
  uint64_t dropped() const { return dropped_; }

 private:
  std::size_t capacity_;
  std::deque<MqttMessage> messages_;
  uint64_t dropped_ = 0;
};

}  // namespace vq::mqtt
