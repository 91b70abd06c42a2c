/*
 * Logs each post and send under one mutex and answers at once, without calling a receiver.
 * Delivery is decided when the message is recorded, so a later setAbsent() leaves earlier records
 * as they were.
 */
#include "platform/testing/RecordingBus.h"

#include <utility>

namespace vq::platform::testing {

// Reads absent_ without locking, so the caller must already hold mutex_. Ids below 0 or beyond the
// table count as absent, which also keeps the index in range.
bool RecordingBus::absent(ReceiverId target) const {
  const int i = static_cast<int>(target);
  return i < 0 || i >= static_cast<int>(absent_.size()) || absent_[i];
}

bool RecordingBus::post(ReceiverId target, Message message) {
  std::lock_guard lock(mutex_);
  const bool ok = !absent(target);
  // A refused message is logged as well, with delivered false, so records() shows it while
  // delivered() leaves it out.
  records_.push_back({false, target, std::move(message), ok});
  return ok;
}

intptr_t RecordingBus::send(ReceiverId target, Message message) {
  std::lock_guard lock(mutex_);
  const bool ok = !absent(target);
  records_.push_back({true, target, std::move(message), ok});
  return ok ? sendResult_ : 0;
}

void RecordingBus::setSendResult(intptr_t result) {
  std::lock_guard lock(mutex_);
  sendResult_ = result;
}

void RecordingBus::setAbsent(ReceiverId target, bool isAbsent) {
  const int i = static_cast<int>(target);
  std::lock_guard lock(mutex_);
  // An id outside the table is ignored; absent() reports it as absent whatever is set here.
  if (i >= 0 && i < static_cast<int>(absent_.size())) absent_[i] = isAbsent;
}

std::vector<BusRecord> RecordingBus::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<Message> RecordingBus::delivered(ReceiverId target, bool sent) const {
  std::lock_guard lock(mutex_);
  std::vector<Message> out;
  for (const auto& r : records_) {
    if (r.delivered && r.sent == sent && r.target == target) out.push_back(r.message);
  }
  return out;
}

int RecordingBus::countViewUpdates(ReceiverId target) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& r : records_) {
    if (r.delivered && r.target == target && isViewUpdate(r.message)) ++n;
  }
  return n;
}

void RecordingBus::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace vq::platform::testing
