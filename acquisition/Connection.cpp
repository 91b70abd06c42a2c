#include "acquisition/Connection.h"

#include <thread>

#include "acquisition/DetectProbes.h"
#include "acquisition/PollByte.h"
#include "platform/PosixSerialPort.h"

namespace vq {

using platform::Answer;
using platform::Buttons;
using platform::ConfigureStep;
using platform::IoResult;
using platform::IoStatus;
using platform::LineVariant;
using platform::SerialPort;

namespace {

// The line check reads the answer byte by byte up to the CR, but never more than 16 bytes.
constexpr int kLineCheckBytes = 16;

}  // namespace

int connrow::ofStep(ConfigureStep step) {
  switch (step) {
    case ConfigureStep::LineOptions: return LineOptions;
    case ConfigureStep::QueueSizes: return QueueSizes;
    case ConfigureStep::ModemLines: return Open;
    case ConfigureStep::Timeouts: return Timeouts;
    case ConfigureStep::None: break;
  }
  return Open;
}

std::string systemErrorDetail(Language language, int error) {
  std::string detail = std::to_string(error);
  const std::string help = platform::describeSerialError(language, error);
  if (!help.empty()) detail += "\n" + help;
  return detail;
}

std::string connectionErrorText(const Catalogue& catalogue, int port, int row,
                                const std::string& detail) {
  return std::string(catalogue.text(connrow::PortWord)) + std::to_string(port + 1) + "\n" +
         catalogue.text(row) + detail;
}

ConnectionSetup::ConnectionSetup(const Catalogue& catalogue, platform::Ui& ui, PortOpener opener)
    : catalogue_(catalogue), ui_(ui), opener_(std::move(opener)) {}

std::shared_ptr<SerialPort> ConnectionSetup::setUp(int port, int meterType) {
  std::string openError;
  std::shared_ptr<SerialPort> connection = opener_ ? opener_(port, openError) : nullptr;
  if (!connection) {
    ui_.messageBox(connectionErrorText(catalogue_, port, connrow::Open, openError),
                   kConnectionMessageCaption, Buttons::Ok);
    return nullptr;
  }

  bool ready;
  if (meterType == meter::Gdm705) {
    ready = configure(port, *connection, LineVariant::StartGdm705) &&
            dataCheck(port, *connection);
  } else {
    const platform::Timeouts& working = meterType == meter::Vc506
                                            ? platform::kVc506WorkingTimeouts
                                            : platform::kMetrixWorkingTimeouts;
    ready = configure(port, *connection, LineVariant::StartMetrixVc506) &&
            lineCheck(port, *connection, working);
  }
  if (!ready) {
    connection->close();
    return nullptr;
  }
  // Set before the reader starts, so that an answer to the first poll cannot come before it.
  if (meterType == meter::Vc506 || meterType == meter::Gdm705) connection->watchEventChar();
  return connection;
}

bool ConnectionSetup::configure(int port, SerialPort& connection, LineVariant variant) {
  const platform::ConfigureResult r = connection.configure(platform::lineSettingsFor(variant));
  if (r.ok()) return true;
  showError(port, connrow::ofStep(r.failedStep), r.error);
  return false;
}

bool ConnectionSetup::dataCheck(int port, SerialPort& connection) {
  for (;;) {
    connection.drainInput();
    uint8_t buffer[kGdm705CheckBytes];
    const IoResult r = connection.read(buffer, sizeof buffer);
    if (r.count >= kGdm705CheckMinimum) return true;
    if (ask(port, connrow::NoAnswer, r.error, Buttons::RetryCancel) != Answer::Retry)
      return false;
  }
}

bool ConnectionSetup::lineCheck(int port, SerialPort& connection,
                                const platform::Timeouts& working) {
  for (;;) {
    const IoResult w = connection.write(&kPollByte, 1);
    if (w.status != IoStatus::Complete || w.count == 0) {
      showError(port, connrow::PollWrite, w.error);
      return false;
    }
    std::this_thread::sleep_for(lineCheckPause_);

    bool again = false;
    for (int i = 0; i < kLineCheckBytes; ++i) {
      uint8_t byte = 0;
      const IoResult r = connection.read(&byte, 1);
      if (r.count == 0) {
        if (ask(port, connrow::NoAnswer, r.error, Buttons::RetryCancel) != Answer::Retry)
          return false;
        again = true;
        break;
      }
      if (byte == platform::kCr) break;
    }

    if (const int error = connection.setTimeouts(working); error != 0) {
      showError(port, connrow::Timeouts, error);
      return false;
    }
    if (!again) return true;
  }
}

void ConnectionSetup::showError(int port, int row, int error) {
  ask(port, row, error, Buttons::Ok);
}

Answer ConnectionSetup::ask(int port, int row, int error, Buttons buttons) {
  return ui_.messageBox(
      connectionErrorText(catalogue_, port, row, systemErrorDetail(catalogue_.language(), error)),
      kConnectionMessageCaption, buttons);
}

}  // namespace vq
