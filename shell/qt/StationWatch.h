#pragma once
// Watching a remote station: its retained meta and status and its samples, subscribed at the
// broker, go into the program's tables and ring as a measurement here would leave them, and the
// views are told as the evaluation tells them. Nothing is measured or published; an open
// recording takes the station's samples with its C and K lines, a U line at each series marker.
// A broker that goes away is tried again; the gap shows as a series marker. Status pane 1 shows
// the station's rate and whether it is online.
//
// Ownership: the main frame owns one while it watches; the tables and the bus outlive it.
// Threads: user-interface thread; the subscriber's messages are handed over to it.

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "mqtt/MqttSubscriber.h"
#include "mqtt/Stations.h"
#include "shell/AppContext.h"

namespace vq {

// "mqtt://[user@]host[:port]/PREFIX/STATION": the broker, the prefix (which may have levels) and
// the station; nothing with `error` (English) for another text.
struct WatchTarget {
  mqtt::MqttUrl url;
  std::string prefix;
  std::string station;
};
std::optional<WatchTarget> parseWatchUrl(const std::string& text, std::string& error);

class StationWatch {
 public:
  using Say = std::function<void(const std::string&)>;
  // `say`: one line for each change (connected, online, offline, broker away, back).
  StationWatch(AppContext& app, WatchTarget target, std::string password, std::string caFile,
               Say say);
  ~StationWatch();

  // Subscribes; false with `error` when the settings cannot work.
  bool start(std::string& error);
  void stop();

  const WatchTarget& target() const { return target_; }
  const mqtt::StationFeed& feed() const { return feed_; }
  // Samples and markers given to the ring.
  uint64_t entries() const { return entries_; }

 private:
  struct Inbound {
    std::optional<mqtt::MqttEvent> event;
    std::string topic, payload;
  };
  void receive(Inbound in);
  void drain();
  void handOver();
  void onEvent(const mqtt::MqttEvent& e);
  void tellViews(const platform::Message& update);
  void applyMeta();
  void record(const mqtt::RemoteEntry& e);
  void showStation();

  AppContext& app_;
  WatchTarget target_;
  std::string password_, caFile_;
  Say say_;
  mqtt::StationFeed feed_;
  std::unique_ptr<mqtt::MqttSubscriber> subscriber_;
  QObject mailbox_;
  QTimer quiet_;  // the last sample of a burst is complete when nothing more comes
  std::mutex mutex_;
  std::deque<Inbound> inbox_;
  bool drainPosted_ = false;
  uint64_t entries_ = 0;
  std::optional<bool> saidOnline_;
  std::string metaTopic_;
  std::string appliedMeta_;    // the meta text the tables have
  int32_t intervalMs_ = 1000;  // the station's rate, for the recording's U line
};

}  // namespace vq
