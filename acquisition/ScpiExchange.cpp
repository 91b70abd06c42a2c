/*
 * Talks to a SCPI instrument in lines: a query clears old input, sends a command with its LF,
 * waits for the event character and takes the newest complete line. Start's exchange builds on
 * this: it asks for the identity, sends the settings only after an answer, then reads the error
 * queue up to a limit. The functions share no state beyond the port.
 */
#include "acquisition/ScpiExchange.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vq {

using platform::IoResult;
using platform::IoStatus;
using platform::SerialPort;

bool writeScpiLine(SerialPort& port, std::string_view command) {
  std::string line(command);
  line += '\n';
  const IoResult r = port.write(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  return r.status == IoStatus::Complete && r.count == line.size();
}

ScpiLine readScpiLine(SerialPort& port, std::chrono::milliseconds limit) {
  ScpiLine out;
  const IoResult waited = port.waitForEventChar(limit);
  switch (waited.status) {
    case IoStatus::Complete:
      break;
    case IoStatus::TimedOut:
      out.end = LineEnd::TimedOut;
      return out;
    case IoStatus::Interrupted:
      out.end = LineEnd::Interrupted;
      return out;
    case IoStatus::Failed:
      // The end keeps its default here, Failed.
      out.error = waited.error;
      return out;
  }
  // Everything that waits, in pieces; only the newest line counts (an instrument answers each
  // query once, so an older line is an earlier query's).
  std::string held;
  std::array<uint8_t, 512> buffer{};
  for (std::size_t waiting = port.bytesInInputQueue(); waiting > 0;
       waiting = port.bytesInInputQueue()) {
    const IoResult r = port.read(buffer.data(), std::min(waiting, buffer.size()));
    // A read that brings nothing ends the loop even though the queue reported bytes; otherwise it
    // could spin here without end.
    if (r.count == 0) break;
    held.append(reinterpret_cast<const char*>(buffer.data()), r.count);
    // What lies before the newest line is of no use; keep the memory bounded.
    if (held.size() > 4 * kMaxScpiLine) held.erase(0, held.size() - 2 * kMaxScpiLine);
  }
  const std::size_t end = held.rfind('\n');
  if (end == std::string::npos) {
    out.end = LineEnd::TimedOut;  // the end character came, its line was taken away
    return out;
  }
  // An LF at position 0 has nothing before it, and end - 1 would wrap round and find that same LF
  // again. For "A\nB\r\n" end is 4 and begin is 1, which gives "B\r" and, without the CR, "B".
  const std::size_t begin = end == 0 ? std::string::npos : held.rfind('\n', end - 1);
  std::string line = held.substr(begin == std::string::npos ? 0 : begin + 1,
                                 end - (begin == std::string::npos ? 0 : begin + 1));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxScpiLine) line.erase(0, line.size() - kMaxScpiLine);
  out.end = LineEnd::Line;
  out.text = std::move(line);
  return out;
}

ScpiLine scpiQuery(SerialPort& port, std::string_view query, std::chrono::milliseconds limit) {
  // An answer that came late to an earlier query could otherwise be taken for this one's.
  port.discardInput();
  if (!writeScpiLine(port, query)) {
    ScpiLine failed;
    // A failed write gives Failed only when the port reports a lost connection; otherwise it looks
    // like a missing answer, with error 0.
    failed.end = port.lostError() != 0 ? LineEnd::Failed : LineEnd::TimedOut;
    failed.error = port.lostError();
    return failed;
  }
  return readScpiLine(port, limit);
}

std::string shownText(std::string_view bytes) {
  std::string out;
  // Where char is signed, bytes from 0x80 up are negative and fail the first comparison, so they
  // become '?' too.
  for (const char c : bytes) out.push_back(c >= 0x20 && c <= 0x7E ? c : '?');
  const std::size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  out.erase(0, first);
  out.erase(out.find_last_not_of(' ') + 1);
  if (out.size() > kMaxShownText) {
    // 97 characters and the three dots make exactly 100.
    out.resize(kMaxShownText - 3);
    out += "...";
  }
  return out;
}

std::optional<ErrorEntry> parseErrorEntry(std::string_view line) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view number = line.substr(0, comma);
  while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
  // from_chars accepts a minus sign but no plus, so "+0" is reduced to "0" first.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  int code = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), code);
  // The number must fill everything before the comma: "-113" passes, while "12a" or nothing at all
  // is refused.
  if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return ErrorEntry{code, shownText(line)};
}

std::vector<std::string> readErrorQueue(SerialPort& port, std::chrono::milliseconds limit) {
  std::vector<std::string> entries;
  for (int i = 0; i < kMaxErrorEntries; ++i) {
    const ScpiLine answer = scpiQuery(port, "SYST:ERR?", limit);
    if (answer.end != LineEnd::Line) break;
    const std::optional<ErrorEntry> entry = parseErrorEntry(answer.text);
    if (!entry || entry->code == 0) break;
    entries.push_back(entry->text);
  }
  return entries;
}

ScpiStart startScpi(SerialPort& port, const scpi::Settings& settings,
                    std::chrono::milliseconds limit) {
  ScpiStart out;
  out.identity = scpiQuery(port, "*IDN?", limit);
  if (out.identity.end != LineEnd::Line) return out;
  if (!writeScpiLine(port, "*CLS")) return out;
  for (const std::string& command : scpi::startCommands(settings))
    if (!writeScpiLine(port, command)) return out;
  // Reached only when every line went out; a failed write returns earlier, with the identity but
  // no error entries.
  out.configured = true;
  out.entries = readErrorQueue(port, limit);
  return out;
}

}  // namespace vq
