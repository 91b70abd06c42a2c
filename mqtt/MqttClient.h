#pragma once
// The connection to the broker, through libmosquitto driven by one thread of our own: it hands
// queued messages on while the broker is there, writes them at once, reads the acknowledgements
// and reconnects with back-off, all without a thread switch per message (libmosquitto's own
// network thread would be woken for each one). publish() only queues: whoever
// calls it (the user-interface thread) never waits on the network. While the broker is away the
// messages wait in a bounded queue (the oldest dropped and counted when it is full); on return
// they go out in order. The broker keeps `statusTopic` at "online" while connected and "offline"
// after a clean end or, as the last will, after a lost connection.
//
// Threads: publish, publishRetained and the getters from any thread; start and stop from the
// owner's thread. The event handler runs on the sender thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "mqtt/MqttMessage.h"
#include "mqtt/MqttQueue.h"
#include "mqtt/MqttSink.h"
#include "mqtt/MqttUrl.h"

struct mosquitto;

namespace vq::mqtt {

struct MqttClientConfig {
  MqttUrl url;
  std::string password;  // used with url.user
  std::string caFile;    // mqtts: the certificate authority; empty: the system's
  int qos = 1;
  std::string clientId;
  std::string statusTopic;  // empty: no online/offline status
  std::size_t queueBound = kDefaultQueueBound;
  int keepAliveSeconds = 10;
  unsigned reconnectMinSeconds = 1;
  unsigned reconnectMaxSeconds = 8;
  // Each message goes out at once instead of waiting for the broker's acknowledgement of the
  // previous one (Nagle's algorithm against delayed ACKs pauses a steady stream for ~40 ms).
  bool tcpNoDelay = true;
};

struct MqttEvent {
  enum Kind {
    Connected,    // the first connection
    Reconnected,  // again after a loss; `queued` messages wait to go out
    Unreachable,  // no connection could be made (`detail` says why)
    Refused,      // the broker refused the connection (`code` its return code)
    Lost,         // a connection ended unexpectedly (`detail` says why)
  };
  Kind kind;
  std::string detail;
  int code = 0;
  std::size_t queued = 0;
  // Lost at QoS 0: messages written since the broker last answered (a keep-alive reply), which
  // the connection took with it unconfirmed. A broker that froze keeps the socket open until
  // the keep-alive gives up, so these are the messages of that time.
  uint64_t unconfirmed = 0;
};

class MqttClient final : public MqttSink {
 public:
  explicit MqttClient(MqttClientConfig config);
  ~MqttClient();
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // Before start.
  void setEventHandler(std::function<void(const MqttEvent&)> handler) {
    handler_ = std::move(handler);
  }
  // Sets up the connection and starts the threads; the connection itself is made in the
  // background. False with `error` (English) when the settings cannot work (a CA file that does
  // not exist, no libmosquitto instance).
  bool start(std::string& error);

  // Queues a message (drop-oldest beyond the bound).
  void publish(MqttMessage message) override;
  void publishAll(std::vector<MqttMessage>& messages) override;
  // A retained message that is never dropped: the newest per topic goes out, and again after
  // each reconnection (a restarted broker may have lost it).
  void publishRetained(MqttMessage message) override;

  struct Summary {
    uint64_t dropped = 0;         // dropped for the bound during the run
    std::size_t undelivered = 0;  // still queued or unacknowledged at the end
    uint64_t unconfirmed = 0;     // QoS 0: lost unconfirmed with a connection (MqttEvent)
  };
  // Delivers what is queued for at most `drainFor` while connected, says "offline", disconnects
  // and ends the threads. Without a connection it does not wait.
  Summary stop(std::chrono::milliseconds drainFor);

  bool connected() const { return connected_.load(); }
  uint64_t dropped() const;
  std::size_t queued() const;
  // Messages handed to libmosquitto and not yet acknowledged (QoS 1) or written (QoS 0).
  std::size_t inFlight() const;

 private:
  static void onConnect(mosquitto*, void* self, int rc);
  static void onDisconnect(mosquitto*, void* self, int rc);
  static void onPublish(mosquitto*, void* self, int mid);
  static void onLog(mosquitto*, void* self, int level, const char* text);
  void senderLoop();
  bool connectFirst(std::unique_lock<std::mutex>& lock);
  void handOver(std::unique_lock<std::mutex>& lock);
  void runNetwork(std::unique_lock<std::mutex>& lock);
  // `heard`: something came from the broker.
  int serviceSocket(int timeoutMs, bool* heard = nullptr);
  void countUnconfirmedLost(MqttEvent& event);
  void backOffAndReconnect(std::unique_lock<std::mutex>& lock, int rc);
  void sayOffline(std::unique_lock<std::mutex>& lock);
  void wakeSender();
  void notify(const MqttEvent& event);

  MqttClientConfig config_;
  std::function<void(const MqttEvent&)> handler_;
  mosquitto* mosq_ = nullptr;
  std::thread sender_;
  int wakeFd_ = -1;  // an eventfd: messages are queued or stop is called

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  MqttQueue queue_;
  std::map<std::string, MqttMessage> retained_;  // topic -> newest
  bool retainedDue_ = false;
  std::size_t inFlight_ = 0;
  uint64_t unconfirmed_ = 0;  // QoS 0: written since the broker last answered
  uint64_t unconfirmedLost_ = 0;
  bool stopping_ = false;
  bool draining_ = false;  // stop() waits for the acknowledgements
  bool everConnected_ = false;
  bool lossReported_ = false;  // a loss or failure was reported since the last connection
  int refusalReported_ = 0;
  unsigned reconnectDelay_ = 0;  // seconds before the next attempt
  std::chrono::steady_clock::time_point stopDeadline_;
  Summary summary_;
  std::atomic<bool> connected_{false};
};

}  // namespace vq::mqtt
