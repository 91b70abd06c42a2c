#pragma once
// Start's connection setup for one port: open, configure with the meter type's line variant,
// check that the meter answers (the line check of a 1200-baud meter, the data check of a GDM 705),
// switch to the working time-outs. A failing step shows its message ("Port ", the number, a line
// break, the step's catalogue row and the system error code) and the setup gives up; the no-answer
// message offers Retry and Cancel.
//
// Ownership: the caller owns the ConnectionSetup and the connection it returns. The catalogue,
// the Ui and what the opener captures must outlive it.
// Threads: user-interface thread only (it asks the user).

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "acquisition/WorkerTiming.h"
#include "core/Catalogue.h"
#include "core/ScpiSettings.h"
#include "platform/LineVariants.h"
#include "platform/SerialPort.h"
#include "platform/SystemError.h"
#include "platform/Ui.h"

namespace vq {

// Opens the device of port index 0..3 (COM1..COM4). On failure returns null and sets `error` to
// what the message shows after the catalogue row: the system error code in decimal, and where it
// helps a second line on what to do about it (systemErrorDetail).
using PortOpener =
    std::function<std::shared_ptr<platform::SerialPort>(int port, std::string& error)>;

inline constexpr const char* kConnectionMessageCaption = "Velquor";

// The row that names the configuration step that failed; a failed modem-line action shares the
// open's row.
Row rowOfStep(platform::ConfigureStep step);

// The row that says what a serial device's error means for the user and what to do about it;
// nothing for a code that has nothing to add to the number.
std::optional<Row> serialErrorRow(platform::ErrorCode code);

// "13", or "13\n" and what the number means for the user (a permission error names the dialout
// group). Any thread.
std::string systemErrorDetail(Language language, int error);

// What the message of a failed open shows after the catalogue row: as systemErrorDetail, but a
// refused access names the device (the error's context), its owner, group and mode and what
// would allow it, and a path that is no terminal says that it is not a serial device. Any thread.
std::string openErrorDetail(Language language, const platform::SystemError& error);

// "Port 3\n" + row + detail, in the catalogue's current language.
std::string connectionErrorText(const Catalogue& catalogue, int port, Row row,
                                const std::string& detail);

// A connection opened again during a run, for a meter whose device went away and has come back:
// the line settings of the Start variant, the check of a Start without its message, the working
// time-outs; null when the device cannot be opened or configured yet or does not pass the check.
// `opened`, when given, is called with the connection before the check (so that a Stop can
// interrupt it). Any thread that may open ports (the port's reader, in a run).
// A SCPI meter is asked for its identity and configured anew with `scpi`.
std::shared_ptr<platform::SerialPort> reopenConnection(
    const PortOpener& opener, int port, int meterType, const WorkerTiming& timing = {},
    const std::function<void(const std::shared_ptr<platform::SerialPort>&)>& opened = {},
    const scpi::Settings& scpi = {});

class ConnectionSetup {
 public:
  ConnectionSetup(const Catalogue& catalogue, platform::Ui& ui, PortOpener opener);

  // Sets up port index `port` for `meterType` (1..5). Returns the connection, watching its event
  // character where the reader waits for one, ready for the reader; or null after the message
  // (the connection, if opened, is closed again).
  std::shared_ptr<platform::SerialPort> setUp(int port, int meterType);

  // The pause between the poll byte and the reading of the answer in the line check, and the
  // read time-outs (WorkerTiming::readTimeouts).
  void setTiming(const WorkerTiming& timing) { timing_ = timing; }
  // What the SCPI ports measure (configured at their setup).
  void setScpiSettings(const scpi::PortSettings& settings) { scpi_ = settings; }
  // A SCPI port's *IDN? answer at its last setup, as shown; "" for none.
  const std::string& identity(int port) const { return identity_[port]; }

 private:
  bool configure(int port, platform::SerialPort& connection, platform::LineVariant variant);
  bool dataCheck(int port, platform::SerialPort& connection);
  bool lineCheck(int port, platform::SerialPort& connection, const platform::Timeouts& working);
  bool scpiCheck(int port, platform::SerialPort& connection);
  void showError(int port, Row row, int error);
  platform::Answer ask(int port, Row row, int error, platform::Buttons buttons);

  const Catalogue& catalogue_;
  platform::Ui& ui_;
  PortOpener opener_;
  WorkerTiming timing_;
  scpi::PortSettings scpi_{};
  std::array<std::string, kPortCount> identity_{};
};

}  // namespace vq
