#include "acquisition/Connection.h"

#include <thread>

#include "acquisition/DetectProbes.h"
#include "acquisition/PollByte.h"
#include "acquisition/ScpiExchange.h"
#include "platform/PosixSerialPort.h"
#include "platform/SerialDevices.h"
#include "platform/TcpPort.h"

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

Row rowOfStep(ConfigureStep step) {
  switch (step) {
    case ConfigureStep::LineOptions:
      return Row::NoPortSettings;
    case ConfigureStep::QueueSizes:
      return Row::NoCacheSettings;
    case ConfigureStep::ModemLines:
      return Row::NoPortCreation;
    case ConfigureStep::Timeouts:
      return Row::NoTimingSettings;
    case ConfigureStep::None:
      break;
  }
  return Row::NoPortCreation;
}

std::optional<Row> serialErrorRow(platform::ErrorCode code) {
  using platform::ErrorCode;
  switch (code) {
    case ErrorCode::Missing:
      return Row::DeviceMissing;
    case ErrorCode::AccessDenied:
      return Row::DeviceAccessDenied;
    case ErrorCode::Busy:
      return Row::DeviceBusy;
    case ErrorCode::NotATerminal:
      return Row::ThisIsNotASerialDevice;
    case ErrorCode::NotConnected:
      return Row::DeviceNotConnected;
    case ErrorCode::InputOutput:
      return Row::DeviceInputOutputError;
    case ErrorCode::None:
    case ErrorCode::Exists:
    case ErrorCode::SymbolicLink:
    case ErrorCode::NotRegularFile:
    case ErrorCode::Other:
      break;
  }
  return std::nullopt;
}

std::string systemErrorDetail(Language language, int error) {
  std::string detail = std::to_string(error);
  if (const auto row = serialErrorRow(platform::errorCodeOf(error)))
    detail += std::string("\n") + Catalogue::text(language, *row);
  return detail;
}

namespace {

std::string withToken(std::string text, const std::string& token, const std::string& value) {
  for (std::size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
  return text;
}

}  // namespace

std::string openErrorDetail(Language language, const platform::SystemError& error) {
  const std::string& path = error.context;
  Row row = Row::NotASerialDevice;
  platform::DeviceAccess access;
  if (platform::isTcpPath(path)) {
    switch (error.number) {
      case ECONNREFUSED:
        row = Row::NetworkRefused;
        break;
      case ETIMEDOUT:
      case EHOSTUNREACH:
      case ENETUNREACH:
        row = Row::NetworkUnreachable;
        break;
      case EINVAL:
        row = Row::NetworkBadAddress;
        break;
      case ENOENT:
        row = Row::NetworkUnknownHost;
        break;
      default:
        return systemErrorDetail(language, error.number);
    }
  } else if (error.code == platform::ErrorCode::AccessDenied) {
    access = platform::deviceAccess(path);
    if (!access.known) return systemErrorDetail(language, error.number);
    if (access.ownedByUser) {
      row = Row::NoAccessOwnMode;
    } else if (!access.groupMayReadWrite || access.groupIsRoot) {
      row = Row::NoAccessOwnerOnly;
    } else {
      row = access.userListedInGroup && !access.userHasGroup ? Row::NoAccessLogInAgain
                                                             : Row::NoAccessJoinGroup;
    }
  } else if (error.code == platform::ErrorCode::NotATerminal) {
    row = Row::NotASerialDevice;  // a directory, a plain file, /dev/zero
  } else {
    return systemErrorDetail(language, error.number);
  }
  std::string text = withToken(Catalogue::text(language, row), "{path}", path);
  text = withToken(std::move(text), "{owner}", access.owner);
  text = withToken(std::move(text), "{group}", access.group);
  text = withToken(std::move(text), "{mode}", access.mode);
  return std::to_string(error.number) + "\n" + text;
}

std::string connectionErrorText(const Catalogue& catalogue, int port, Row row,
                                const std::string& detail) {
  return std::string(catalogue.text(Row::PortWord)) + std::to_string(port + 1) + "\n" +
         catalogue.text(row) + detail;
}

namespace {

// The line check's exchange: the poll byte out, the pause, then the answer read byte by byte up
// to its CR (at most 16 bytes). The result of the read that found no byte, or Complete.
IoResult exchangeLineCheck(SerialPort& connection, std::chrono::milliseconds pause,
                           IoResult& written) {
  written = connection.write(&kPollByte, 1);
  if (written.status != IoStatus::Complete || written.count == 0) return written;
  std::this_thread::sleep_for(pause);
  for (int i = 0; i < kLineCheckBytes; ++i) {
    uint8_t byte = 0;
    const IoResult r = connection.read(&byte, 1);
    if (r.count == 0) return r;
    if (byte == platform::kCr) break;
  }
  return {IoStatus::Complete, 1, 0};
}

// The check of Start, without its messages: the meter at the port answers as its type does.
bool meterAnswers(SerialPort& connection, const MeterRow& row, const WorkerTiming& timing,
                  const scpi::Settings& scpi) {
  if (row.startCheck == StartCheck::Identity)
    return startScpi(connection, scpi, timing.scpiAnswerLimit()).configured;
  if (row.startCheck == StartCheck::DataCheck) {
    connection.drainInput();
    uint8_t buffer[kGdm705CheckBytes];
    return readStreamCheck(connection, buffer, sizeof buffer).count >= kGdm705CheckMinimum;
  }
  IoResult written;
  return exchangeLineCheck(connection, timing.lineCheckPause, written).count > 0;
}

}  // namespace

std::shared_ptr<SerialPort> reopenConnection(
    const PortOpener& opener, int port, int meterType, const WorkerTiming& timing,
    const std::function<void(const std::shared_ptr<SerialPort>&)>& opened,
    const scpi::Settings& scpi) {
  const MeterRow* row = meterRow(meterType);
  if (!opener || row == nullptr) return nullptr;
  std::string error;
  std::shared_ptr<SerialPort> connection = opener(port, error);
  if (!connection) return nullptr;
  if (opened) opened(connection);
  // A device at the path again need not be the meter that went away: its readings count only
  // once it has passed the check of a Start.
  if (!connection->configure(platform::lineSettingsFor(row->startLine)).ok() ||
      !meterAnswers(*connection, *row, timing, scpi) ||
      connection->setTimeouts(timing.readTimeouts(row->workingTimeouts)) != 0) {
    connection->close();
    return nullptr;
  }
  // What waited on the line is of no poll of ours.
  connection->drainInput();
  if (row->waitsForEndChar) connection->watchEventChar();
  return connection;
}

ConnectionSetup::ConnectionSetup(const Catalogue& catalogue, platform::Ui& ui, PortOpener opener)
    : catalogue_(catalogue), ui_(ui), opener_(std::move(opener)) {}

std::shared_ptr<SerialPort> ConnectionSetup::setUp(int port, int meterType) {
  std::string openError;
  std::shared_ptr<SerialPort> connection = opener_ ? opener_(port, openError) : nullptr;
  if (!connection) {
    ui_.messageBox(connectionErrorText(catalogue_, port, Row::NoPortCreation, openError),
                   kConnectionMessageCaption, Buttons::Ok);
    return nullptr;
  }

  const MeterRow* row = meterRow(meterType);
  bool ready = row != nullptr && configure(port, *connection, row->startLine);
  if (ready && row->startCheck == StartCheck::DataCheck) {
    ready = dataCheck(port, *connection);
    // The run reads with the start time-outs, scaled like the others' working ones; the data
    // check had them whole, so that a slow first frame still counts.
    if (ready && timing_.readTimeoutDivisor > 1)
      ready = connection->setTimeouts(timing_.readTimeouts(row->workingTimeouts)) == 0;
  } else if (ready && row->startCheck == StartCheck::Identity) {
    ready = scpiCheck(port, *connection);
  } else if (ready) {
    ready = lineCheck(port, *connection, row->workingTimeouts);
  }
  if (!ready) {
    connection->close();
    return nullptr;
  }
  // Set before the reader starts, so that an answer to the first poll cannot come before it.
  if (row->waitsForEndChar) connection->watchEventChar();
  return connection;
}

bool ConnectionSetup::configure(int port, SerialPort& connection, LineVariant variant) {
  const platform::ConfigureResult r = connection.configure(platform::lineSettingsFor(variant));
  if (r.ok()) return true;
  showError(port, rowOfStep(r.failedStep), r.error);
  return false;
}

bool ConnectionSetup::dataCheck(int port, SerialPort& connection) {
  for (;;) {
    connection.drainInput();
    uint8_t buffer[kGdm705CheckBytes];
    const IoResult r = readStreamCheck(connection, buffer, sizeof buffer);
    if (r.count >= kGdm705CheckMinimum) return true;
    if (ask(port, Row::NoInputFromMeter, r.error, Buttons::RetryCancel) != Answer::Retry)
      return false;
  }
}

bool ConnectionSetup::lineCheck(int port, SerialPort& connection,
                                const platform::Timeouts& working) {
  for (;;) {
    IoResult w;
    const IoResult r = exchangeLineCheck(connection, timing_.lineCheckPause, w);
    if (w.status != IoStatus::Complete || w.count == 0) {
      showError(port, Row::NoOutputToMeter, w.error);
      return false;
    }
    bool again = false;
    if (r.count == 0) {
      if (ask(port, Row::NoInputFromMeter, r.error, Buttons::RetryCancel) != Answer::Retry)
        return false;
      again = true;
    }

    // The line check read with its own time-outs, whole; the run reads with the scaled ones.
    if (const int error = connection.setTimeouts(timing_.readTimeouts(working)); error != 0) {
      showError(port, Row::NoTimingSettings, error);
      return false;
    }
    if (!again) return true;
  }
}

bool ConnectionSetup::scpiCheck(int port, SerialPort& connection) {
  identity_[port].clear();
  for (;;) {
    const ScpiStart start = startScpi(connection, scpi_[port], timing_.scpiAnswerLimit());
    if (start.identity.end != LineEnd::Line) {
      if (ask(port, Row::NoInputFromMeter, start.identity.error, Buttons::RetryCancel) !=
          Answer::Retry)
        return false;
      continue;
    }
    identity_[port] = shownText(start.identity.text);
    if (!start.configured) {
      showError(port, Row::NoOutputToMeter, connection.lostError());
      return false;
    }
    // The run goes on: what the instrument did not take is for the user to mend.
    if (!start.entries.empty()) {
      std::string text = std::string(catalogue_.text(Row::PortWord)) + std::to_string(port + 1);
      for (const std::string& entry : start.entries)
        text += "\n" + std::string(catalogue_.text(Row::InstrumentReports)) + entry;
      ui_.messageBox(text, kConnectionMessageCaption, Buttons::Ok);
    }
    // Nothing of Start's exchange may be taken for the first reading.
    connection.drainInput();
    return true;
  }
}

void ConnectionSetup::showError(int port, Row row, int error) {
  ask(port, row, error, Buttons::Ok);
}

Answer ConnectionSetup::ask(int port, Row row, int error, Buttons buttons) {
  return ui_.messageBox(
      connectionErrorText(catalogue_, port, row, systemErrorDetail(catalogue_.language(), error)),
      kConnectionMessageCaption, buttons);
}

}  // namespace vq
