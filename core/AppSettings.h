#pragma once
// The persisted settings (other than the tables): one object for the whole run, owned by the
// application, written only on the user-interface thread.

#include <cstdint>

#include "platform/Language.h"

namespace vq {

struct WindowBox {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowBox&) const = default;
};

struct FramePlacement {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const FramePlacement&) const = default;
};

struct AppSettings {
  Language currentLanguage = Language::English;
  int32_t updateRateMs = 1000;  // poll period; 250 stands for "max"
  float zoomFactor = 1.0f;
  int32_t traceBackPercent = 10;
  int32_t capacity = 5000;  // ring slots wanted; clamped to 2000..1000000 at start-up
  FramePlacement framePlacement;
  int32_t chartPaneWidth = 0;
  int32_t plotHeight = 0;
  bool showTime = true;
  bool axesInUnits = false;  // the chart's scales in each graph's unit, clock times below
  int32_t xyGraphX = 0;
  int32_t xyGraphY = 1;
  WindowBox mainFrameRect;
  bool mainFrameMaximised = false;  // mainFrameRect is then the box it returns to
  WindowBox bigTextRect;
  WindowBox barGraphRect;
  WindowBox pointerMeterRect;
  WindowBox xyRect;
};

}  // namespace vq
