/*
 * Takes a remote station's MQTT messages into the program's tables, its open recording and its
 * views. The subscriber's handlers only queue into inbox_ under the mutex and post drain() to
 * mailbox_, so the tables are touched on the user-interface thread alone. drain() passes messages
 * to feed_, and handOver() takes the finished entries out, stores and records them, then tells the
 * views. A sample still open at the end of a batch is closed by the quiet_ timer. Meta texts go
 * through applyMeta(), which sets the rate that later recording lines carry.
 */
#include "shell/qt/StationWatch.h"

#include "acquisition/UpdateRate.h"
#include "core/RecordingWriter.h"
#include "displays/WindowId.h"
#include "mqtt/MqttPayload.h"
#include "mqtt/MqttTexts.h"
#include "mqtt/MqttTopics.h"
#include "mqtt/RemoteTables.h"
#include "platform/MessageBus.h"

namespace vq {
namespace {

// The values of one sample arrive together; a pause this long ends it.
constexpr int kQuietMs = 40;

}  // namespace

// The last slash divides prefix from station, so the path "lab/room1/dmm" gives prefix "lab/room1"
// and station "dmm". A path with no slash, or with its last one at the very start, leaves no
// prefix and is refused before the broker part is parsed.
std::optional<WatchTarget> parseWatchUrl(const std::string& text, std::string& error) {
  std::string broker, path;
  mqtt::splitBrokerPath(text, broker, path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    error = "\"" + text + "\" names no station (mqtt://[user@]host[:port]/PREFIX/STATION)";
    return std::nullopt;
  }
  const std::optional<mqtt::MqttUrl> url = mqtt::parseMqttUrl(broker, error);
  if (!url) return std::nullopt;
  WatchTarget t{*url, path.substr(0, slash), path.substr(slash + 1)};
  // The pairs point into t, so the parts are checked as they will be used. The first bad part ends
  // the loop, and the error quotes it.
  for (const auto& [part, isStation] : {std::pair{&t.prefix, false}, std::pair{&t.station, true}})
    if (const std::string why = mqtt::topicPartError(*part, isStation); !why.empty()) {
      error = "\"" + *part + "\" " + why;
      return std::nullopt;
    }
  return t;
}

// feed_ and metaTopic_ are built from target_, because the parameter has been moved from by then.
// This relies on target_ being declared before both in the class, as members are initialised in
// order of declaration.
StationWatch::StationWatch(AppContext& app, WatchTarget target, std::string password,
                           std::string caFile, Say say)
    : app_(app),
      target_(std::move(target)),
      password_(std::move(password)),
      caFile_(std::move(caFile)),
      say_(std::move(say)),
      feed_(target_.prefix, target_.station),
      metaTopic_(target_.prefix + "/" + target_.station + "/meta") {
  quiet_.setSingleShot(true);
  quiet_.setInterval(kQuietMs);
  QObject::connect(&quiet_, &QTimer::timeout, &mailbox_, [this] {
    feed_.flush();
    handOver();
  });
}

// mutex_ and inbox_ are declared after subscriber_ and would be destroyed before it, while its
// handlers still use them; so the subscriber has to go first. A drain() still posted is dropped
// with mailbox_.
StationWatch::~StationWatch() { stop(); }

bool StationWatch::start(std::string& error) {
  mqtt::MqttSubscriberConfig config;
  config.url = target_.url;
  config.password = password_;
  config.caFile = caFile_;
  const std::string base = target_.prefix + "/" + target_.station + "/";
  // "+" stands for exactly one topic level: "port/+" matches "port/1" but not "port/1/x".
  config.filters = {base + "status", base + "meta", base + "port/+", base + "graph/+"};
  // At QoS 1 the broker delivers at least once, so a message can come twice.
  config.qos = 1;
  subscriber_ = std::make_unique<mqtt::MqttSubscriber>(config);
  subscriber_->setMessageHandler([this](std::string_view topic, std::string_view payload) {
    // The views are copied into strings, since the message is handled later and on another thread.
    receive({std::nullopt, std::string(topic), std::string(payload)});
  });
  subscriber_->setEventHandler([this](const mqtt::MqttEvent& e) { receive({e, {}, {}}); });
  return subscriber_->start(error);
}

void StationWatch::stop() {
  if (subscriber_) subscriber_->stop();
  subscriber_.reset();
  quiet_.stop();
}

// On the subscriber's thread: one wake-up of the user-interface thread per batch.
void StationWatch::receive(Inbound in) {
  std::lock_guard<std::mutex> lock(mutex_);
  inbox_.push_back(std::move(in));
  // A drain() already posted takes this entry as well: five messages queued before it runs cost
  // one posted call. That holds because drain() clears the flag under the same lock that empties
  // the inbox.
  if (drainPosted_) return;
  drainPosted_ = true;
  QMetaObject::invokeMethod(
      &mailbox_, [this] { drain(); }, Qt::QueuedConnection);
}

void StationWatch::drain() {
  std::deque<Inbound> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap keeps the lock short. Whatever arrives while the batch is worked through lands in
    // the emptied inbox and posts a new drain().
    batch.swap(inbox_);
    drainPosted_ = false;
  }
  for (Inbound& in : batch) {
    // Events share the queue with messages, so a lost connection is handled after the samples that
    // came before it.
    if (in.event) {
      onEvent(*in.event);
      continue;
    }
    if (!feed_.onMessage(in.topic, in.payload)) continue;
    // The meta comes again, retained, after every reconnection: the same text changes nothing.
    if (in.topic == metaTopic_ && feed_.meta() && in.payload != appliedMeta_) {
      appliedMeta_ = in.payload;
      applyMeta();
    }
    // The first test asks whether the state is known, not whether it is online. An unset
    // saidOnline_ differs from either known state, so the first status is announced too, even
    // "offline".
    if (feed_.online() && feed_.online() != saidOnline_) {
      saidOnline_ = feed_.online();
      say_("MQTT: " + target_.station + " " + (*saidOnline_ ? mqtt::kOnline : mqtt::kOffline));
      showStation();
    }
  }
  handOver();
  // start() on a running timer begins the wait anew, so it fires only after kQuietMs without
  // another batch that leaves a sample pending.
  if (feed_.pending()) quiet_.start();
}

// Needs feed_.meta() to be set; drain() checks that before the call.
void StationWatch::applyMeta() {
  const mqtt::StationMeta& meta = *feed_.meta();
  mqtt::applyStationMeta(meta, app_.tables);
  // A rate of zero or less keeps the interval used so far, which is 1000 ms at first.
  if (meta.rateMs > 0) intervalMs_ = meta.rateMs;
  // The samples after it are those of the station's new set-up.
  app_.recorder.setRecordConfigWritten(false);
  tellViews(platform::msg::Redraw{});
  showStation();
}

void StationWatch::showStation() {
  std::string text;
  if (const auto& meta = feed_.meta()) text = rateStatusText(app_.catalogue, meta->rateMs);
  if (const std::optional<bool> online = feed_.online())
    text += (text.empty() ? "" : "  ") + std::string(*online ? mqtt::kOnline : mqtt::kOffline);
  app_.ui.setStatusText(1, text);
}

// A marker sets the interval for the samples that follow it. The interval and the chart's grid
// change even with no recording open; only the series line needs one.
void StationWatch::record(const mqtt::RemoteEntry& e) {
  RecordingWriter& writer = app_.recorder;
  bool ok = true;
  if (e.record.kind == entry::Marker) {
    intervalMs_ = e.record.markerInterval();
    app_.timeAxis.setFromInterval(intervalMs_);  // the grid of the station's rate
    if (!writer.isRecording()) return;
    ok = writer.writeSeriesLine(e.record.time, intervalMs_);
    writer.setRecordHeaderWritten(true);
  } else {
    ok = writer.writeReceived(e.record.time, mqtt::recordedValues(e), intervalMs_);
  }
  if (!ok) app_.bus.post(WindowId::ChartView, platform::msg::WriteError{});
}

void StationWatch::handOver() {
  const std::vector<mqtt::RemoteEntry> entries = feed_.take();
  if (entries.empty()) return;
  for (const mqtt::RemoteEntry& e : entries) {
    mqtt::appendRemoteEntry(e.record, app_.tables);
    record(e);
  }
  entries_ += entries.size();
  tellViews(platform::msg::NewSample{});
  // A lone sample sends NewSample only. Three samples in one batch, or a batch that begins with a
  // marker, also send Redraw, because a single NewSample has stood for all the entries.
  if (entries.front().record.kind == entry::Marker || entries.size() > 1)
    tellViews(platform::msg::Redraw{});
}

void StationWatch::onEvent(const mqtt::MqttEvent& e) {
  const std::string endpoint = target_.url.endpoint();
  const bool de = app_.settings.currentLanguage == Language::German;
  switch (e.kind) {
    case mqtt::MqttEvent::Connected:
      say_((de ? "MQTT: beobachte " : "MQTT: watching ") + target_.prefix + "/" + target_.station +
           (de ? " bei " : " at ") + endpoint);
      break;
    case mqtt::MqttEvent::Reconnected:
      say_((de ? "MQTT: wieder verbunden mit " : "MQTT: connected again to ") + endpoint);
      break;
    case mqtt::MqttEvent::Lost:
      feed_.connectionLost();
      // drain() would hand over only at the end of its batch; doing it here puts the entries
      // finished by the loss into the tables before the line is said.
      handOver();
      say_(de ? "MQTT: Verbindung zu " + endpoint + " verloren (" + e.detail +
                    "), neuer Versuch folgt"
              : "MQTT: connection to " + endpoint + " lost (" + e.detail + "), retrying");
      break;
    case mqtt::MqttEvent::Unreachable:
      say_(de ? "MQTT: Broker " + endpoint + " nicht erreichbar (" + e.detail +
                    "), neuer Versuch folgt"
              : "MQTT: broker " + endpoint + " not reachable (" + e.detail + "), retrying");
      break;
    case mqtt::MqttEvent::Refused:
      say_(mqtt::watchRefusedText(app_.settings.currentLanguage, endpoint, e.code));
      break;
  }
}

void StationWatch::tellViews(const platform::Message& update) {
  // The chart view gates all six targets: without it none of them is told.
  if (!app_.tables.chartViewExists) return;
  for (WindowId target : {WindowId::ChartView, WindowId::BigTextPane, WindowId::BigView,
                          WindowId::PointerMeter, WindowId::BarGraph, WindowId::XYDisplay})
    app_.bus.post(target, update);
}

}  // namespace vq
