#pragma once
// The settings of one simulated meter and their text form `TYPE:key=value,key=value`, shared by
// velquor-sim and the program's demo start. docs/simulator.md lists every key.
// A plain value type; any thread may use its own copy.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/ScreenBlock.h"
#include "sim/Waveform.h"

namespace vq {

struct SimOptions {
  int meterType = 1;  // MeterType code 1..5

  // What the display shows.
  std::string function;         // empty: the meter's first function (DC)
  std::string unit;             // empty: the function's usual unit
  std::optional<char> prefix;   // fixed range prefix (0: none); unset: auto ranging
  std::optional<int> decimals;  // fixed number of decimals; unset: auto
  int finestExponent = -6;      // auto ranging goes no finer than a step of 10^this
  Waveform wave;
  std::string logic;      // logic levels shown frame after frame (function LO)
  int overloadEvery = 0;  // every N-th frame shows an overload; 0 never
  int acdcEvery = 0;      // AC and DC swap every N frames; 0 never

  // Faults on the line.
  int silentAfter = -1;  // silent once this many frames were sent; -1 not
  int silentMs = -1;     // the silence lasts this long; -1 for good
  int garbage = 0;       // bytes sent before a frame
  int garbageEvery = 1;
  int garbageByte = -1;  // -1: random bytes
  int splitAt = 0;       // a frame goes out in two parts, the first this long; 0 whole
  int splitMs = 200;
  int splitEvery = 1;
  int shift = 0;  // > 0 extra bytes before a frame, < 0 bytes dropped from its start
  int shiftEvery = 1;
  int shiftByte = ' ';
  int trail = 0;  // bytes of noise sent after a frame (never an end character unless trailByte)
  int trailEvery = 1;
  int trailByte = -1;  // -1: random bytes
  int twiceEvery = 0;  // a polled meter answers every N-th poll twice; 0 never
  int lateEvery = 0;   // a polled meter answers every N-th poll lateMs late; 0 never
  int lateMs = 0;
  int vanishAfter = 0;  // the meter disappears after this many frames; 0 never
  int reappearMs = -1;  // and comes back at the same link after this long; -1 never

  // Pace.
  bool fast = false;              // no line pacing and no answer delay
  int delayMs = 20;               // a polled meter's delay before it answers
  std::optional<int> intervalMs;  // GDM 705 frame period; unset: 250 ms, 5 ms when fast

  // Type-specific.
  bool leadingNul = false;  // VC 506 lines start with a NUL byte
  char status0 = 'A';       // GDM 705 status letters; 'G' moves the reading to position 14
  char status1 = 'A';
  int screenEvery = 0;  // GDM 705 sends a screen block after every N-th frame
  ScreenPattern screen = ScreenPattern::Ramp;

  // The resolved function and unit (the defaults filled in).
  std::string functionName() const;
  std::string unitName() const;
  bool isLogic() const { return functionName() == "LO"; }
  int gdmIntervalMs() const { return intervalMs ? *intervalMs : (fast ? 5 : 250); }
};

// Parses `TYPE[:key=value[,key=value]...]`. On failure returns false and sets `error` to a
// one-line text naming the offending part; `out` is then left unchanged.
bool parseSimOptions(const std::string& text, SimOptions& out, std::string& error);

// The pieces of the option syntax, shared with the other simulated instruments. Each sets a
// one-line `error` naming the key on failure.
namespace simoption {
bool parseInt(const std::string& key, const std::string& v, long min, long max, int& out,
              std::string& error);
bool parseDouble(const std::string& key, const std::string& v, double& out, std::string& error);
bool parseWave(const std::string& key, const std::string& v, WaveShape& out, std::string& error);
// `key=value,key=value` in order; an empty item, one without '=' or a key given twice is refused.
bool splitList(const std::string& list, std::vector<std::pair<std::string, std::string>>& items,
               std::string& error);
}  // namespace simoption

}  // namespace vq
