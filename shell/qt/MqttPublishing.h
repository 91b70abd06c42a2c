#pragma once
// The program's publishing to an MQTT broker: the "MQTT ..." command, and a link to the broker
// for each measurement that runs while publishing is switched on. Its connection changes show in
// status pane 0. A password that is not kept is asked at Start and held for the program's run.
//
// Ownership: the main frame owns one; the session and the window must outlive it.
// Threads: user-interface thread (the link's notes are handed over to it).

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "acquisition/MeasurementSession.h"
#include "mqtt/MqttLink.h"
#include "shell/AppContext.h"
#include "shell/MqttSettings.h"

namespace vq {

class MqttPublishing {
 public:
  // `passwordFile`: where a kept password lives (empty: it cannot be kept).
  MqttPublishing(AppContext& app, MeasurementSession& session, QWidget* window,
                 std::string passwordFile);
  ~MqttPublishing();

  // The "MQTT ..." dialog; OK applies what it shows.
  void configure();
  // New settings, and the password typed with them (empty: none typed): kept in the password
  // file when the settings ask for it (a file that is not wanted is removed), else for this run.
  void apply(const MqttSettings& settings, const std::string& typedPassword);
  // After a Start that runs, and after Stop (the last messages go out).
  void measurementStarted();
  void measurementStopped();

  bool publishing() const { return link_ != nullptr; }
  const MqttSettings& settings() const { return settings_; }

 private:
  std::optional<std::string> passwordFor(const std::string& user);
  void note(const std::string& text);

  AppContext& app_;
  MeasurementSession& session_;
  QPointer<QWidget> window_;
  std::string passwordFile_;
  MqttSettings settings_;
  std::optional<std::string> runPassword_;  // asked at a Start, for this program run
  // The link's notes are queued to it; it goes only after the link's threads have ended.
  QObject mailbox_;
  std::unique_ptr<mqtt::MqttLink> link_;
};

}  // namespace vq
