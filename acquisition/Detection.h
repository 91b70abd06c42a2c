#pragma once
// The meter detection runs on a thread of its own and ends by posting msg::Start (full detection)
// or msg::StartGdm705 (GDM 705 only) to the main frame. Start and the graphics-mode start only
// launch it through this interface.

namespace vq {

enum class DetectionKind : int { Gdm705Only = 0, Full = 1 };

class DetectionLauncher {
 public:
  virtual ~DetectionLauncher() = default;
  // UI thread. Starts the detect thread unless one runs; returns false when it could not start.
  virtual bool startDetection(DetectionKind kind) = 0;
};

}  // namespace vq
