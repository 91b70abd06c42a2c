#pragma once
// File -> "Watch station ...": the stations under a prefix at a broker, listed from their
// retained status and meta and refreshed live (name, online, meters, rate, last sample); the
// chosen one is watched.
//
// Threads: user-interface thread; the subscriber's messages are read under a lock.

#include <QDialog>
#include <QTimer>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "mqtt/MqttSubscriber.h"
#include "mqtt/Stations.h"
#include "platform/Language.h"

class QLineEdit;
class QTableWidget;
class QLabel;
class QPushButton;

namespace vq {

class StationListDialog : public QDialog {
 public:
  // `url`: mqtt://[user@]host[:port]/PREFIX to list at first (empty: none yet). `caFile`: the
  // certificate authority for an mqtts:// broker (empty: the system's).
  StationListDialog(const std::string& url, std::string password, std::string caFile,
                    Language language, QWidget* parent = nullptr);
  ~StationListDialog() override;

  // After OK: mqtt://…/PREFIX/STATION of the chosen station.
  std::string chosenUrl() const;
  // The list as shown: one row of texts per station.
  std::vector<std::vector<std::string>> rows() const;
  QTableWidget* table() const { return table_; }
  // Lists what is at the URL in the field now; false (said in the dialog) for a bad one.
  bool list();

 private:
  void refresh();
  void stopListing();

  Language language_;
  std::string password_;
  std::string caFile_;
  QLineEdit* url_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* watch_ = nullptr;
  QTimer refresh_;
  std::string listedUrl_;  // the broker URL with its prefix
  std::unique_ptr<mqtt::MqttSubscriber> subscriber_;
  mutable std::mutex mutex_;
  std::unique_ptr<mqtt::StationDirectory> directory_;
  std::string trouble_;  // the subscriber's last problem, for the note
};

}  // namespace vq
