#pragma once
// A subscription to a broker on a thread of its own: it connects in the background, subscribes
// to its topic filters at every connection (a restarted broker may have lost them), hands every
// message to its handler and tries again after 1, 2, 4 and then every 8 seconds while the broker
// is away. Each change of the connection is one event, as for the publishing client.
//
// Threads: start and stop from the owner's thread; both handlers run on the subscriber's thread
// and must not block for long.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "mqtt/MqttClient.h"
#include "mqtt/MqttUrl.h"

struct mosquitto;
struct mosquitto_message;

namespace vq::mqtt {

struct MqttSubscriberConfig {
  MqttUrl url;
  std::string password;  // used with url.user
  std::string caFile;    // mqtts: the certificate authority; empty: the system's
  std::vector<std::string> filters;
  int qos = 1;
  std::string clientId;  // empty: one of libmosquitto's
  bool tcpNoDelay = true;
  int keepAliveSeconds = 10;
  unsigned reconnectMinSeconds = 1;
  unsigned reconnectMaxSeconds = 8;
};

class MqttSubscriber {
 public:
  using MessageHandler = std::function<void(std::string_view topic, std::string_view payload)>;
  explicit MqttSubscriber(MqttSubscriberConfig config);
  ~MqttSubscriber();
  MqttSubscriber(const MqttSubscriber&) = delete;
  MqttSubscriber& operator=(const MqttSubscriber&) = delete;

  // Before start.
  void setMessageHandler(MessageHandler handler) { onMessage_ = std::move(handler); }
  void setEventHandler(std::function<void(const MqttEvent&)> handler) {
    onEvent_ = std::move(handler);
  }
  // False with `error` (English) when the settings cannot work (a CA file that is not there).
  bool start(std::string& error);
  // Disconnects and ends the thread; no handler runs after it.
  void stop();

  // The broker acknowledged the subscriptions of the current connection.
  bool subscribed() const { return subscribed_.load(); }

 private:
  static void onConnect(mosquitto*, void* self, int rc);
  static void onDisconnect(mosquitto*, void* self, int rc);
  static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
  static void onMessage(mosquitto*, void* self, const mosquitto_message* message);
  void run();
  void report(MqttEvent::Kind kind, const std::string& detail, int code = 0);
  // Waits for the back-off or stop; false when stopping.
  bool backOff(unsigned& delay);

  MqttSubscriberConfig config_;
  MessageHandler onMessage_;
  std::function<void(const MqttEvent&)> onEvent_;
  mosquitto* mosq_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool everConnected_ = false;
  bool lossReported_ = false;  // since the last connection
  int refusalReported_ = 0;
  std::atomic<bool> connected_{false};
  std::atomic<bool> subscribed_{false};
};

}  // namespace vq::mqtt
