/*
 * Keeps a bounded first-in, first-out queue: a full queue makes push evict from the front and
 * pushFront give up its own argument, one counted loss either way.
 */
#include "mqtt/MqttQueue.h"

#include <utility>

namespace vq::mqtt {

void MqttQueue::push(MqttMessage message) {
  if (messages_.size() >= capacity_) {
    messages_.pop_front();
    ++dropped_;
  }
  messages_.push_back(std::move(message));
}

void MqttQueue::pushFront(MqttMessage message) {
  if (messages_.size() >= capacity_) {
    ++dropped_;
    return;
  }
  messages_.push_front(std::move(message));
}

bool MqttQueue::pop(MqttMessage& out) {
  if (messages_.empty()) return false;
  out = std::move(messages_.front());
  messages_.pop_front();
  return true;
}

}  // namespace vq::mqtt
