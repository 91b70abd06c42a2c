/*
 * Runs one libmosquitto client on a thread of its own. start creates the handle, sets the
 * callbacks and launches run, which connects, pumps mosquitto_loop and waits in backOff between
 * attempts. The callbacks are called from inside that loop, so everConnected_, lossReported_ and
 * refusalReported_ belong to this thread and need no lock, while stopping_ is guarded by mutex_.
 * stop sets the flag, joins the thread and only then destroys the handle, which run uses until its
 * end.
 */
#include "mqtt/MqttSubscriber.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

#include "mqtt/MosquittoSetup.h"

namespace vq::mqtt {
namespace {

// The longest that one mosquitto_loop call waits for traffic, and so roughly how long a stop can
// go unnoticed while the connection is idle.
constexpr int kLoopMs = 100;

// errno is passed in as a saved value because calls made in between may overwrite it.
std::string reasonOf(int rc, int savedErrno) {
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(savedErrno);
  return mosquitto_strerror(rc);
}

}  // namespace

MqttSubscriber::MqttSubscriber(MqttSubscriberConfig config) : config_(std::move(config)) {}

MqttSubscriber::~MqttSubscriber() { stop(); }

bool MqttSubscriber::start(std::string& error) {
  mosq_ = newMosquitto(
      {config_.url, config_.password, config_.caFile, config_.clientId, config_.tcpNoDelay}, this,
      error);
  if (mosq_ == nullptr) return false;
  // The callbacks are in place before the thread starts, so the first connection cannot slip past
  // them.
  mosquitto_connect_callback_set(mosq_, &MqttSubscriber::onConnect);
  mosquitto_disconnect_callback_set(mosq_, &MqttSubscriber::onDisconnect);
  mosquitto_subscribe_callback_set(mosq_, &MqttSubscriber::onSubscribe);
  mosquitto_message_callback_set(mosq_, &MqttSubscriber::onMessage);
  thread_ = std::thread([this] { run(); });
  return true;
}

void MqttSubscriber::stop() {
  // Makes a second stop harmless, such as the destructor's after an explicit one, and covers a
  // start that failed.
  if (mosq_ == nullptr) return;
  {
    // Set under the mutex, so that backOff cannot test the flag, miss the notification and sleep
    // its full delay.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  mosquitto_destroy(mosq_);
  mosq_ = nullptr;
}

void MqttSubscriber::report(MqttEvent::Kind kind, const std::string& detail, int code) {
  if (onEvent_) onEvent_({kind, detail, code, 0});
}

bool MqttSubscriber::backOff(unsigned& delay) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, std::chrono::seconds(delay), [this] { return stopping_; });
  // Doubled after the wait, so the first retry comes after the minimum delay.
  delay = delay * 2 > config_.reconnectMaxSeconds ? config_.reconnectMaxSeconds : delay * 2;
  return !stopping_;
}

void MqttSubscriber::run() {
  const auto stopping = [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
  };
  unsigned delay = config_.reconnectMinSeconds;
  // libmosquitto reconnects only a connection that was once set up.
  bool setUp = false;
  while (!stopping()) {
    errno = 0;
    const int rc = setUp ? mosquitto_reconnect_async(mosq_)
                         : mosquitto_connect_async(mosq_, config_.url.host.c_str(),
                                                   config_.url.port, config_.keepAliveSeconds);
    const int savedErrno = errno;
    int loop = rc;
    if (rc == MOSQ_ERR_SUCCESS) {
      setUp = true;
      while (!stopping() && (loop = mosquitto_loop(mosq_, kLoopMs, 1)) == MOSQ_ERR_SUCCESS) {
        // connected_ is set once the broker has accepted, so a broker that takes the connection
        // but refuses the login does not reset the delay.
        if (connected_.load()) delay = config_.reconnectMinSeconds;
      }
    }
    if (stopping()) break;
    const bool was = connected_.exchange(false);
    subscribed_.store(false);
    // One event per outage: later failed attempts stay silent, as does the loss that follows a
    // reported refusal, until onConnect succeeds and clears both marks.
    if (!lossReported_ && refusalReported_ == 0) {
      lossReported_ = true;
      report(was || everConnected_ ? MqttEvent::Lost : MqttEvent::Unreachable,
             reasonOf(loop, rc == MOSQ_ERR_SUCCESS ? errno : savedErrno));
    }
    if (!backOff(delay)) break;
  }
  if (connected_.load()) {
    mosquitto_disconnect(mosq_);
    // Gives the disconnect packet a chance to leave, in at most ten writes, so a dead peer cannot
    // hold up stop.
    for (int i = 0; i < 10 && mosquitto_want_write(mosq_); ++i)
      if (mosquitto_loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS) break;
  }
  connected_.store(false);
}

void MqttSubscriber::onConnect(mosquitto* mosq, void* self, int rc) {
  auto* s = static_cast<MqttSubscriber*>(self);
  if (rc != 0) {
    // The same refusal at each retry is reported once; a different code is news again.
    if (s->refusalReported_ != rc) {
      s->refusalReported_ = rc;
      s->report(MqttEvent::Refused, {}, rc);
    }
    return;
  }
  std::vector<char*> filters;
  for (std::string& f : s->config_.filters) filters.push_back(f.data());
  mosquitto_subscribe_multiple(mosq, nullptr, static_cast<int>(filters.size()), filters.data(),
                               s->config_.qos, 0, nullptr);
  s->connected_.store(true);
  const bool again = s->everConnected_;
  s->everConnected_ = true;
  s->lossReported_ = false;
  s->refusalReported_ = 0;
  s->report(again ? MqttEvent::Reconnected : MqttEvent::Connected, {});
}

void MqttSubscriber::onDisconnect(mosquitto*, void* self, int) {
  auto* s = static_cast<MqttSubscriber*>(self);
  s->subscribed_.store(false);
}

void MqttSubscriber::onSubscribe(mosquitto*, void* self, int, int, const int*) {
  static_cast<MqttSubscriber*>(self)->subscribed_.store(true);
}

void MqttSubscriber::onMessage(mosquitto*, void* self, const mosquitto_message* m) {
  auto* s = static_cast<MqttSubscriber*>(self);
  if (!s->onMessage_ || m->topic == nullptr) return;
  // The views point into libmosquitto's message, which is freed after the callback: a handler that
  // keeps the data must copy it.
  s->onMessage_(m->topic, std::string_view(static_cast<const char*>(m->payload),
                                           static_cast<std::size_t>(m->payloadlen)));
}

}  // namespace vq::mqtt
