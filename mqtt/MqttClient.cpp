#include "mqtt/MqttClient.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "mqtt/MosquittoSetup.h"

namespace vq::mqtt {
namespace {

// Messages handed to libmosquitto at once; the rest wait in our bounded queue, where they can
// still be counted and dropped.
constexpr std::size_t kWindow = 64;
constexpr int kStatusQos = 1;
// While connecting, libmosquitto's own loop does the handshakes; Stop waits at most this long.
constexpr int kConnectingPollMs = 100;
// Keep-alive pings and retries are looked after at least this often.
constexpr int kConnectedPollMs = 1000;

std::string reasonOf(int rc, int savedErrno) {
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(savedErrno);
  return mosquitto_strerror(rc);
}

}  // namespace

MqttClient::MqttClient(MqttClientConfig config)
    : config_(std::move(config)), queue_(config_.queueBound) {}

MqttClient::~MqttClient() { stop(std::chrono::milliseconds(0)); }

bool MqttClient::start(std::string& error) {
  mosq_ = newMosquitto(
      {config_.url, config_.password, config_.caFile, config_.clientId, config_.tcpNoDelay}, this,
      error);
  if (mosq_ == nullptr) return false;
  mosquitto_connect_callback_set(mosq_, &MqttClient::onConnect);
  mosquitto_disconnect_callback_set(mosq_, &MqttClient::onDisconnect);
  mosquitto_publish_callback_set(mosq_, &MqttClient::onPublish);
  mosquitto_log_callback_set(mosq_, &MqttClient::onLog);
  mosquitto_int_option(mosq_, MOSQ_OPT_SEND_MAXIMUM, static_cast<int>(kWindow));
  mosquitto_reconnect_delay_set(mosq_, config_.reconnectMinSeconds, config_.reconnectMaxSeconds,
                                true);
  if (!config_.statusTopic.empty()) {
    const int rc =
        mosquitto_will_set(mosq_, config_.statusTopic.c_str(),
                           static_cast<int>(std::strlen("offline")), "offline", kStatusQos, true);
    if (rc != MOSQ_ERR_SUCCESS) {
      error = "the status topic " + config_.statusTopic + " is refused: " + mosquitto_strerror(rc);
      return false;
    }
  }
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    error = std::string("no MQTT client: ") + std::strerror(errno);
    return false;
  }
  reconnectDelay_ = config_.reconnectMinSeconds;
  sender_ = std::thread([this] { senderLoop(); });
  return true;
}

void MqttClient::wakeSender() {
  const uint64_t one = 1;
  if (wakeFd_ >= 0 && ::write(wakeFd_, &one, sizeof one) < 0) {
    // Full or closed: the sender is awake already or gone.
  }
}

void MqttClient::publish(MqttMessage message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push(std::move(message));
  }
  wakeSender();
}

void MqttClient::publishAll(std::vector<MqttMessage>& messages) {
  if (messages.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (MqttMessage& m : messages) queue_.push(std::move(m));
  }
  messages.clear();
  wakeSender();
}

void MqttClient::publishRetained(MqttMessage message) {
  message.retain = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string topic = message.topic;
    retained_[topic] = std::move(message);
    retainedDue_ = true;
  }
  wakeSender();
}

uint64_t MqttClient::dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.dropped();
}

std::size_t MqttClient::queued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

std::size_t MqttClient::inFlight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return inFlight_;
}

void MqttClient::notify(const MqttEvent& event) {
  if (handler_) handler_(event);
}

// The first connection is made here and not by reconnecting: libmosquitto reconnects only a
// connection that was once set up.
bool MqttClient::connectFirst(std::unique_lock<std::mutex>& lock) {
  unsigned delay = config_.reconnectMinSeconds;
  while (!stopping_) {
    lock.unlock();
    errno = 0;
    const int rc = mosquitto_connect_async(mosq_, config_.url.host.c_str(), config_.url.port,
                                           config_.keepAliveSeconds);
    const int savedErrno = errno;
    lock.lock();
    if (rc == MOSQ_ERR_SUCCESS) return true;
    if (!lossReported_) {
      lossReported_ = true;
      lock.unlock();
      notify({MqttEvent::Unreachable, reasonOf(rc, savedErrno)});
      lock.lock();
    }
    wake_.wait_for(lock, std::chrono::seconds(delay), [this] { return stopping_; });
    delay = delay * 2 > config_.reconnectMaxSeconds ? config_.reconnectMaxSeconds : delay * 2;
  }
  return false;
}

void MqttClient::senderLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (connectFirst(lock)) {
    runNetwork(lock);
    summary_ = {queue_.dropped(), queue_.size() + inFlight_, unconfirmedLost_};
    sayOffline(lock);
  } else {
    summary_ = {queue_.dropped(), queue_.size() + inFlight_, unconfirmedLost_};
  }
}

// Hands libmosquitto what fits in the window; while connected it writes each message at once.
void MqttClient::handOver(std::unique_lock<std::mutex>& lock) {
  std::vector<MqttMessage> batch;
  if (retainedDue_) {
    for (const auto& [topic, message] : retained_) batch.push_back(message);
    retainedDue_ = false;
  }
  while (inFlight_ + batch.size() < kWindow) {
    MqttMessage m;
    if (!queue_.pop(m)) break;
    batch.push_back(std::move(m));
  }
  inFlight_ += batch.size();
  lock.unlock();
  std::size_t failed = 0;
  uint64_t unconfirmed = 0;
  for (const MqttMessage& m : batch) {
    const int qos = m.retain ? kStatusQos : config_.qos;
    const int rc =
        mosquitto_publish(mosq_, nullptr, m.topic.c_str(), static_cast<int>(m.payload.size()),
                          m.payload.data(), qos, m.retain);
    // Without a connection libmosquitto keeps a QoS 1 message and sends it on reconnection
    // (it says MOSQ_ERR_NO_CONN all the same); anything else is gone and acknowledged never.
    if (rc != MOSQ_ERR_SUCCESS && !(rc == MOSQ_ERR_NO_CONN && qos > 0)) ++failed;
    if (rc == MOSQ_ERR_SUCCESS && qos == 0) ++unconfirmed;
  }
  lock.lock();
  inFlight_ -= failed < inFlight_ ? failed : inFlight_;
  unconfirmed_ += unconfirmed;
}

// One round of network work: waits for the socket or a wake-up, reads, writes and looks after
// keep-alive. Returns libmosquitto's result.
int MqttClient::serviceSocket(int timeoutMs, bool* heard) {
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {mosquitto_socket(mosq_), POLLIN, 0}};
  if (fds[1].fd < 0) return MOSQ_ERR_NO_CONN;
  if (mosquitto_want_write(mosq_)) fds[1].events |= POLLOUT;
  if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return MOSQ_ERR_ERRNO;
  if (fds[0].revents & POLLIN) {
    uint64_t count = 0;
    if (::read(wakeFd_, &count, sizeof count) < 0) {
      // Already read: nothing to do.
    }
  }
  int rc = MOSQ_ERR_SUCCESS;
  if (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) {
    rc = mosquitto_loop_read(mosq_, 1);
    if (heard != nullptr && rc == MOSQ_ERR_SUCCESS && (fds[1].revents & POLLIN)) *heard = true;
  }
  if (rc == MOSQ_ERR_SUCCESS && (fds[1].revents & POLLOUT)) rc = mosquitto_loop_write(mosq_, 1);
  if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq_);
  return rc;
}

void MqttClient::runNetwork(std::unique_lock<std::mutex>& lock) {
  while (!stopping_) {
    if (connected_.load() && (retainedDue_ || (!queue_.empty() && inFlight_ < kWindow))) {
      handOver(lock);
      continue;
    }
    const bool connected = connected_.load();
    lock.unlock();
    // Until the broker accepts, libmosquitto's loop carries the connection's steps (the TCP
    // connection, TLS, CONNACK); afterwards our own poll also wakes for queued messages.
    bool heard = false;
    const int rc = connected ? serviceSocket(kConnectedPollMs, &heard)
                             : mosquitto_loop(mosq_, kConnectingPollMs, 1);
    lock.lock();
    // The broker answered: what was written before has reached it.
    if (heard) unconfirmed_ = 0;
    if (rc != MOSQ_ERR_SUCCESS && !stopping_) backOffAndReconnect(lock, rc);
  }
}

void MqttClient::backOffAndReconnect(std::unique_lock<std::mutex>& lock, int rc) {
  const int savedErrno = errno;
  if (connected_.exchange(false) && !lossReported_) {
    // libmosquitto reports most losses through the disconnect callback; this one it did not.
    lossReported_ = true;
    MqttEvent event{MqttEvent::Lost, reasonOf(rc, savedErrno)};
    countUnconfirmedLost(event);
    lock.unlock();
    notify(event);
    lock.lock();
  }
  wake_.wait_for(lock, std::chrono::seconds(reconnectDelay_), [this] { return stopping_; });
  if (stopping_) return;
  reconnectDelay_ = reconnectDelay_ * 2 > config_.reconnectMaxSeconds ? config_.reconnectMaxSeconds
                                                                      : reconnectDelay_ * 2;
  lock.unlock();
  errno = 0;
  const int again = mosquitto_reconnect_async(mosq_);
  const int againErrno = errno;
  lock.lock();
  if (again != MOSQ_ERR_SUCCESS && !lossReported_) {
    lossReported_ = true;
    lock.unlock();
    notify({MqttEvent::Unreachable, reasonOf(again, againErrno)});
    lock.lock();
  }
}

// Under the lock, as the connection is found lost.
void MqttClient::countUnconfirmedLost(MqttEvent& event) {
  event.unconfirmed = unconfirmed_;
  unconfirmedLost_ += unconfirmed_;
  unconfirmed_ = 0;
}

// The offline status is worth a short wait; a broker that takes longer gets the last will.
void MqttClient::sayOffline(std::unique_lock<std::mutex>& lock) {
  if (connected_.load() && !config_.statusTopic.empty()) {
    ++inFlight_;
    lock.unlock();
    mosquitto_publish(mosq_, nullptr, config_.statusTopic.c_str(),
                      static_cast<int>(std::strlen("offline")), "offline", kStatusQos, true);
    const auto until =
        std::max(stopDeadline_, std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
    lock.lock();
    while (connected_.load() && inFlight_ > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      lock.unlock();
      const int rc = serviceSocket(static_cast<int>(std::min<long long>(left.count(), 100)));
      lock.lock();
      if (rc != MOSQ_ERR_SUCCESS) break;
    }
  }
  lock.unlock();
  mosquitto_disconnect(mosq_);
  // The DISCONNECT goes out before the socket closes, or the broker sends the last will.
  for (int i = 0; i < 10 && mosquitto_want_write(mosq_); ++i)
    if (mosquitto_loop_write(mosq_, 1) != MOSQ_ERR_SUCCESS) break;
  lock.lock();
}

void MqttClient::onConnect(mosquitto* mosq, void* self, int rc) {
  auto* c = static_cast<MqttClient*>(self);
  MqttEvent event{MqttEvent::Connected, {}};
  bool report = true;
  {
    std::lock_guard<std::mutex> lock(c->mutex_);
    if (rc != 0) {
      report = c->refusalReported_ != rc;
      c->refusalReported_ = rc;
      c->lossReported_ = true;  // the disconnection that follows says nothing new
      event.kind = MqttEvent::Refused;
      event.code = rc;
    } else {
      c->connected_.store(true);
      // QoS 0 messages that were waiting in libmosquitto when the line broke are gone.
      if (c->config_.qos == 0) c->inFlight_ = 0;
      c->unconfirmed_ = 0;
      c->retainedDue_ = !c->retained_.empty();
      event.kind = c->everConnected_ ? MqttEvent::Reconnected : MqttEvent::Connected;
      event.queued = c->queue_.size() + c->inFlight_;
      c->everConnected_ = true;
      c->lossReported_ = false;
      c->refusalReported_ = 0;
      c->reconnectDelay_ = c->config_.reconnectMinSeconds;
      if (!c->config_.statusTopic.empty()) ++c->inFlight_;
    }
  }
  if (rc == 0 && !c->config_.statusTopic.empty()) {
    mosquitto_publish(mosq, nullptr, c->config_.statusTopic.c_str(),
                      static_cast<int>(std::strlen("online")), "online", kStatusQos, true);
  }
  c->wake_.notify_all();
  if (report) c->notify(event);
}

void MqttClient::onDisconnect(mosquitto*, void* self, int rc) {
  auto* c = static_cast<MqttClient*>(self);
  bool report = false;
  MqttEvent event{MqttEvent::Unreachable, mosquitto_strerror(rc)};
  {
    std::lock_guard<std::mutex> lock(c->mutex_);
    if (c->connected_.exchange(false)) {
      event.kind = MqttEvent::Lost;
      if (rc != 0) c->countUnconfirmedLost(event);
    }
    // A connection that never stood (a TLS handshake that failed) says so once, as a lost one.
    report = rc != 0 && !c->lossReported_ && !c->stopping_;
    if (report) c->lossReported_ = true;
  }
  c->wake_.notify_all();
  if (report) c->notify(event);
}

// Some failures (a TLS certificate that does not verify) reach no callback but the log.
void MqttClient::onLog(mosquitto*, void* self, int level, const char* text) {
  if (level != MOSQ_LOG_ERR) return;
  auto* c = static_cast<MqttClient*>(self);
  {
    std::lock_guard<std::mutex> lock(c->mutex_);
    if (c->lossReported_ || c->connected_.load() || c->stopping_) return;
    c->lossReported_ = true;
  }
  c->notify({MqttEvent::Unreachable, text});
}

void MqttClient::onPublish(mosquitto*, void* self, int) {
  auto* c = static_cast<MqttClient*>(self);
  bool waited = false;
  {
    std::lock_guard<std::mutex> lock(c->mutex_);
    if (c->inFlight_ > 0) --c->inFlight_;
    // The sender reads the acknowledgements itself; only a draining stop waits for them.
    waited = c->draining_;
  }
  if (waited) c->wake_.notify_all();
}

MqttClient::Summary MqttClient::stop(std::chrono::milliseconds drainFor) {
  if (mosq_ == nullptr) return {};
  const auto deadline = std::chrono::steady_clock::now() + drainFor;
  std::unique_lock<std::mutex> lock(mutex_);
  draining_ = true;
  wake_.wait_until(lock, deadline, [this] {
    return !connected_.load() || (queue_.empty() && !retainedDue_ && inFlight_ == 0);
  });
  stopping_ = true;
  stopDeadline_ = deadline;
  lock.unlock();
  wake_.notify_all();
  wakeSender();
  if (sender_.joinable()) sender_.join();
  mosquitto_destroy(mosq_);
  mosq_ = nullptr;
  if (wakeFd_ >= 0) ::close(wakeFd_);
  wakeFd_ = -1;
  lock.lock();
  return summary_;
}

}  // namespace vq::mqtt
