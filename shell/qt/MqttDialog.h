#pragma once
// "MQTT ...": the broker the readings are published to while a measurement runs, the topic
// prefix and station, QoS, the CA file of an mqtts:// broker, and whether the password is kept
// (in a file only the user can read) or asked at each Start.
//
// Threads: user-interface thread.

#include <QDialog>
#include <optional>
#include <string>

#include "platform/Language.h"
#include "shell/MqttSettings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vq {

// What is wrong with the settings, in the language; empty when they can work.
std::string mqttSettingsError(const MqttSettings& settings, Language language);

class MqttDialog : public QDialog {
 public:
  MqttDialog(const MqttSettings& settings, bool passwordKept, Language language,
             QWidget* parent = nullptr);

  MqttSettings settings() const;
  // The password typed in (empty: none typed, a kept one stays).
  std::string password() const;

  void accept() override;

 private:
  Language language_;
  QCheckBox* enabled_ = nullptr;
  QLineEdit* broker_ = nullptr;
  QLineEdit* prefix_ = nullptr;
  QLineEdit* station_ = nullptr;
  QComboBox* qos_ = nullptr;
  QLineEdit* caFile_ = nullptr;
  QLineEdit* password_ = nullptr;
  QCheckBox* keep_ = nullptr;
};

}  // namespace vq
