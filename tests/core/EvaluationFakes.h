#pragma once
// Small fakes for the evaluation tests: a bus that records posts, a settable clock, a recording
// sink, and frames laid out as the meters send them. Single-threaded test use only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/Evaluation.h"
#include "core/Tables.h"
#include "displays/WindowId.h"
#include "platform/Clock.h"
#include "platform/MessageBus.h"
#include "platform/testing/MessagePrint.h"

namespace vq::evaltest {

struct Posted {
  WindowId target;
  platform::Message message;

  bool operator==(const Posted&) const = default;
};

inline void PrintTo(const Posted& p, std::ostream* os) {
  *os << "to window " << static_cast<int>(p.target) << ": " << ::testing::PrintToString(p.message);
}

class RecordingBus : public platform::MessageBus {
 public:
  bool post(platform::ReceiverId target, platform::Message m) override {
    posts.push_back({static_cast<WindowId>(target), m});
    return true;
  }
  intptr_t send(platform::ReceiverId, platform::Message) override {
    ++sends;
    return 0;
  }
  std::vector<Posted> posts;
  int sends = 0;
};

class FixedClock : public platform::Clock {
 public:
  SampleTime now() override { return time; }
  LocalTime toLocal(int32_t) override { return {}; }
  SampleTime time{1000000, 250, -60, 0};
};

class FakeSink : public RecordingSink {
 public:
  bool isRecording() const override { return recording; }
  bool writeRun(const SampleTime& time, const Readings& readings) override {
    ++runs;
    lastTime = time;
    lastReadings = readings;
    return writeSucceeds;
  }
  bool recording = true;
  bool writeSucceeds = true;
  int runs = 0;
  SampleTime lastTime{};
  Readings lastReadings{};
};

inline Frame frameOf(const char* text) {
  Frame f{};
  std::memcpy(f.data(), text, std::min(std::strlen(text), f.size()));
  return f;
}

// Metrix 3 1/2 frames: function code, sign at 3, digits 4-8, prefixes 9-11, unit letter at 12.
inline constexpr const char* kDcVolts = "DC  1.500   V\r";  // 1.5 V
inline constexpr const char* kAcVolts = "AC  1.500   V\r";  // 1.5 V AC
inline constexpr const char* kHfVolts = "HF  1.500   V\r";
inline constexpr const char* kDcMilliVolts = "DC -1.234  mV\r";  // -0.001234 V
inline constexpr const char* kDcAmps = "DC  0.500   A\r";        // 0.5 A
inline constexpr const char* kZeroAmps = "DC  0.000   A\r";
inline constexpr const char* kOverload = "DC  O.L     V\r";  // not valid
// Metrix 4 1/2: sign at 2, digits 3-8, prefix at 9, unit at 10.
inline constexpr const char* kM45Volts = "DC 1.2345 V  \r";  // 1.2345 V
// VC 506 line.
inline constexpr const char* kVcVolts = "DC -1.234 V\r";  // -1.234 V
// GDM 705: status letters, then sign, digits, prefix, unit, mode from position 2.
inline constexpr const char* kGdmVolts = "A@ 1.234 VD            ";
inline constexpr const char* kGdmAcVolts = "A@ 1.234 VA            ";

inline void assign(Tables& tables, int port, int8_t meterType, const char* frame) {
  PortRecord& p = tables.ports[port];
  p.meterType = meterType;
  p.countRange = countRangeOf(meterType);
  p.frame = frameOf(frame);
  p.frameReady.store(true, std::memory_order_release);
}

inline void setFrame(Tables& tables, int port, const char* frame) {
  tables.ports[port].frame = frameOf(frame);
  tables.ports[port].frameReady.store(true, std::memory_order_release);
}

inline GraphRecord graphOf(int32_t s1, int32_t op1 = op::None, int32_t s2 = kNoSource,
                           int32_t op2 = op::None, int32_t s3 = kNoSource) {
  GraphRecord g;
  g.slotFree = false;
  g.source[0] = s1;
  g.source[1] = s2;
  g.source[2] = s3;
  g.operation[0] = op1;
  g.operation[1] = op2;
  return g;
}

}  // namespace vq::evaltest
