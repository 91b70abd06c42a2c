#pragma once
// What the big-text views (the pane beside the chart and the separate window) read. References
// stay valid for the views' lifetime.

#include <functional>

#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/Tables.h"
#include "platform/Clock.h"

namespace vq {

struct BigTextSources {
  const Tables& tables;
  const AppSettings& settings;  // showTime
  const Catalogue& catalogue;   // the number locale of the value texts
  platform::Clock& clock;       // local time of the sample times
  std::function<bool()> playbackActive;
};

}  // namespace vq
