#pragma once
// Spacing of the chart's time grid, chosen from a series' update interval.

#include <cstdint>

#include "core/Tables.h"

namespace vq {

struct TimeAxis {
  int32_t minorGridMinutes = 1;
  int32_t majorGridMinutes = 1;

  // Takes the interval of the marker at the ring slot. UI thread only.
  void setFromMarker(const SampleRing& ring, int32_t slot) {
    setFromInterval(ring.slot(slot).markerInterval());
  }
  void setFromInterval(int32_t intervalMs) {
    switch (intervalMs) {
      case 1000:
        minorGridMinutes = 1;
        majorGridMinutes = 2;
        break;
      case 2000:
        minorGridMinutes = 2;
        majorGridMinutes = 5;
        break;
      case 5000:
      case 10000:
        minorGridMinutes = 5;
        majorGridMinutes = 10;
        break;
      case 20000:
        minorGridMinutes = 10;
        majorGridMinutes = 30;
        break;
      case 60000:
        minorGridMinutes = 20;
        majorGridMinutes = 60;
        break;
      default:
        minorGridMinutes = 1;
        majorGridMinutes = 1;
        break;  // 10, 250, 500 and others
    }
  }
};

}  // namespace vq
