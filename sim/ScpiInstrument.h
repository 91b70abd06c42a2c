#pragma once
// A simulated SCPI bench multimeter: the commands a logger sends (*IDN?, *RST, *CLS,
// CONFigure:<function> [<range>[,<resolution>]], <function>:NPLCycles, READ?, INITiate, FETCh?,
// SYSTem:ERRor?), long or short forms in any case, several in one line joined by ';', and an
// error queue that fills with what it does not understand. Its readings follow a Waveform, one
// value per READ? or INITiate, formatted as NR3 with the digits of its resolution.
//
// Options in the simulator's text form `scpi[:key=value,...]` (docs/simulator.md). A plain value
// type; one thread at a time (the serving thread of a ScpiSimulator).

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/ScpiReading.h"
#include "sim/Waveform.h"

namespace vq {

struct ScpiSimOptions {
  scpi::Function function = scpi::Function::VoltDc;  // until a CONFigure says otherwise
  Waveform wave;
  std::string identity = "Velquor,Simulated DMM,SIM0001,1.0";
  int overloadEvery = 0;  // every N-th reading is +9.9E37; 0 never

  // Faults.
  int delayMs = 0;    // every answer waits this long
  int slowEvery = 0;  // every N-th reading answers slowMs late; 0 never
  int slowMs = 0;
  int garbageEvery = 0;  // every N-th reading answers with noise bytes and LF; 0 never
  int dropAfter = 0;     // the connection is closed instead of the N-th reading's answer; 0 never
  int silentAfter = 0;   // no answers at all after N readings; 0 never
  uint16_t tcpPort = 0;  // the loopback port to listen on; 0 a free one
  bool pty = false;      // serve on a pseudo-terminal instead of a TCP port
};

// Parses `scpi[:key=value[,key=value]...]`; on failure false with a one-line `error`, `out`
// unchanged.
bool parseScpiSimOptions(const std::string& text, ScpiSimOptions& out, std::string& error);

class ScpiInstrument {
 public:
  explicit ScpiInstrument(ScpiSimOptions options);

  struct Reply {
    std::string answer;  // the answers of the line's queries joined by ';' and LF; or empty
    int delayMs = 0;     // how long the answer waits
    bool drop = false;   // the connection is closed instead
  };

  // What one line (without its end of line) is answered with.
  Reply handle(std::string_view line);

  // Readings taken so far (READ? and INITiate).
  uint64_t readings() const { return readings_; }
  std::size_t errorsQueued() const { return errors_.size(); }
  const ScpiSimOptions& options() const { return options_; }

 private:
  void pushError(int code, const char* text);
  std::optional<std::string> command(std::string_view header, std::string_view parameters,
                                     bool query);
  bool configure(std::string_view function, std::string_view parameters);
  std::string takeReading();
  // The faults of the reading just taken.
  void readingFaults(Reply& reply) const;

  ScpiSimOptions options_;
  scpi::Function function_;
  std::optional<double> range_;  // none: auto
  double digits_ = 6.5;
  uint64_t readings_ = 0;
  std::optional<std::string> fetched_;  // the value INITiate took, until FETCh?
  std::deque<std::string> errors_;
};

}  // namespace vq
