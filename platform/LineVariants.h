#pragma once
// The line settings the program opens its connections with: one variant per caller and meter
// family, and the time-out rows that callers switch to afterwards. Constant data; any thread.

#include "platform/SerialPort.h"

namespace vq::platform {

inline constexpr LineProfile kProfile1200{1200, 7, 2, Parity::None};
inline constexpr LineProfile kProfile9600{9600, 8, 1, Parity::None};

// Read interval, read multiplier, read constant; write multiplier, write constant.
inline constexpr Timeouts kLineCheckTimeouts{{250, 250, 1500}, {150, 200}};
inline constexpr Timeouts kMetrixWorkingTimeouts{{150, 150, 650}, {150, 200}};
inline constexpr Timeouts kVc506WorkingTimeouts{{kMaxDword, kMaxDword, 50}, {150, 200}};
inline constexpr Timeouts kGdm705Timeouts{{100, 100, 250}, {150, 200}};
inline constexpr Timeouts kDetect1200Timeouts{{200, 200, 600}, {100, 200}};
inline constexpr Timeouts kDetectGdm705Timeouts{{50, 50, 150}, {150, 200}};
inline constexpr Timeouts kGraphicsTimeouts{{100, 100, 250}, {150, 200}};
// A SCPI instrument's answer: the constant is how long a query waits for its line (a reading at
// 10 power-line cycles with auto range takes well under a second).
inline constexpr Timeouts kScpiTimeouts{{100, 0, 3000}, {0, 2000}};

inline constexpr uint8_t kCr = 0x0D;
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kLf = 0x0A;

enum class LineVariant {
  StartMetrixVc506,  // a measurement's 1200-baud meter; starts with the line-check time-outs
  StartGdm705,
  Detect1200,    // the detection's 1200-baud probe
  DetectGdm705,  // the detection's GDM 705 probe
  Graphics,      // the GDM 705 graphics mode
  StartScpi,     // a SCPI instrument: 9600 8N1 where it is a serial line, answers end with LF
};

constexpr LineSettings lineSettingsFor(LineVariant variant) {
  switch (variant) {
    case LineVariant::StartMetrixVc506:
      return {kProfile1200,      true, true, kCr, 100, 100, ModemLineAction::ClearRts,
              kLineCheckTimeouts};
    case LineVariant::StartGdm705:
      return {kProfile9600, false, false, kEtx, 100, 100, ModemLineAction::SetRts, kGdm705Timeouts};
    case LineVariant::Detect1200:
      return {kProfile1200,       true, true, kCr, 100, 100, ModemLineAction::ClearRts,
              kDetect1200Timeouts};
    case LineVariant::DetectGdm705:
      return {kProfile9600,         true, true, kEtx, 100, 100, ModemLineAction::SetRts,
              kDetectGdm705Timeouts};
    case LineVariant::Graphics:
      return {kProfile9600,     false, false, kStx, 2048, 2048, ModemLineAction::SetRts,
              kGraphicsTimeouts};
    case LineVariant::StartScpi:
      return {kProfile9600, true, true, kLf, 4096, 4096, ModemLineAction::SetRts, kScpiTimeouts};
  }
  return {};
}

}  // namespace vq::platform
