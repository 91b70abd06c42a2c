#pragma once
// Recording files for the chart view's playback cases, and their start.

#include <string>

#include "platform/NumberFormat.h"
#include "tests/displays/ChartFixture.h"

namespace vq::chart_test {

inline constexpr const char* kPlaybackPath = "/rec/chart.CMM";

// One series at 1 s with graph 1 (red, COM1) and `samples` M lines, or `screens` Z lines.
inline std::string recordingFile(int samples, Language lang, int screens = 0) {
  std::string file;
  for (int z = 0; z < screens; ++z) {
    file += "Z ";
    for (int i = 0; i < kGraphicsScreenSize; ++i) file += i == z ? " 1" : " 0";
    file += "\n";
  }
  if (screens > 0) return file;
  file += "U 01/15/03 10:00:00   0  1000\nC 1 1\n";
  file += platform::formatString(lang, "K 1 1 256 256 0 0 0 0 0 0 %12.4e %12.4e %12.4e V\n", 1.0,
                                 1.0, 1.0);
  for (int i = 1; i <= samples; ++i) {
    file += platform::formatString(lang, "M 01/15/03 %02d:%02d:%02d   0 1 %8.4e    V\n",
                                   10 + i / 3600, i / 60 % 60, i % 60, double(i % 50));
  }
  return file;
}

inline bool startPlayback(ChartFixture& f, int samples, int screens = 0) {
  f.files.setContent(kPlaybackPath, recordingFile(samples, f.catalogue.language(), screens));
  return f.playback.readStart(std::string(kPlaybackPath));
}

}  // namespace vq::chart_test
