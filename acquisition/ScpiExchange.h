#pragma once
// The lines a SCPI instrument is sent and answers with, over any SerialPort (a raw socket, a
// USBTMC device, a serial line): a command and its LF out, an answer line in within a limit, and
// what the instrument says made fit to be shown (its identity, its error queue's entries).
// Nothing an instrument sends reaches a screen, a file or a log but through shownText.
//
// Threads: as the SerialPort's reading side (one reader at a time); the write from any thread.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ScpiSettings.h"
#include "platform/SerialPort.h"

namespace vq {

// An answer line longer than this is no answer of ours (its head is dropped).
inline constexpr std::size_t kMaxScpiLine = 256;
// What is shown of an instrument's text at most.
inline constexpr std::size_t kMaxShownText = 100;
// Entries of the error queue read after one failed reading or at Start, at most.
inline constexpr int kMaxErrorEntries = 5;

// `command` and LF; true when the whole line went out.
bool writeScpiLine(platform::SerialPort& port, std::string_view command);

enum class LineEnd { Line, TimedOut, Interrupted, Failed };

struct ScpiLine {
  LineEnd end = LineEnd::Failed;
  std::string text;  // Line: the newest line that waits, without its LF and a CR before it
  int error = 0;     // Failed: errno
};

// Waits up to `limit` for the end of an answer (the port's event character, LF) and takes the
// newest line of what waits.
ScpiLine readScpiLine(platform::SerialPort& port, std::chrono::milliseconds limit);
// Discards what waits, writes `query` and reads its answer. A write that fails gives Failed.
ScpiLine scpiQuery(platform::SerialPort& port, std::string_view query,
                   std::chrono::milliseconds limit);

// Printable ASCII of `bytes` (others as '?'), surrounding blanks dropped, at most kMaxShownText
// characters ("..." at the end when cut).
std::string shownText(std::string_view bytes);

// An entry of the error queue, "-113,\"Undefined header\"": its code and its text as shown.
struct ErrorEntry {
  int code = 0;
  std::string text;  // the whole entry, shownText
};
// None when the line is no entry (no number before a comma).
std::optional<ErrorEntry> parseErrorEntry(std::string_view line);

// SYSTem:ERRor? until the queue says "no error" (code 0) or kMaxErrorEntries entries were read;
// the entries other than 0, as shown. An answer that is no entry ends the reading.
std::vector<std::string> readErrorQueue(platform::SerialPort& port,
                                        std::chrono::milliseconds limit);

// What Start's exchange with an instrument found.
struct ScpiStart {
  ScpiLine identity;                 // the *IDN? answer (its text as received)
  bool configured = false;           // *CLS and the start commands went out
  std::vector<std::string> entries;  // the error queue after them, as shown
};
// *IDN?; once answered, *CLS, the settings' start commands (CONFigure, NPLCycles, the user's
// command) and the error queue.
ScpiStart startScpi(platform::SerialPort& port, const scpi::Settings& settings,
                    std::chrono::milliseconds limit);

}  // namespace vq
