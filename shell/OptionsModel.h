#pragma once
// The Options dialog as a plain model: the time display switch and three up-down choices (zoom
// factor, data storage size, trace-back size), each a position in a constant table shown in a
// read-only field. Opening changes no setting; OK takes what the fields show.
//
// Ownership and threads: made by the Options command for one run of the dialog, on the
// user-interface thread; it copies what it needs from the settings.

#include <array>
#include <cstdint>
#include <string>

#include "core/AppSettings.h"
#include "core/Catalogue.h"
#include "core/Tables.h"
#include "platform/Language.h"
#include "platform/MessageBus.h"

namespace vq {

enum class OptionsChoice : int { Zoom = 0, Capacity, TraceBack };

inline constexpr std::array<float, 9> kZoomChoices = {1.0f, 1.5f, 2.0f,  3.0f, 4.0f,
                                                      6.0f, 8.0f, 10.0f, 12.0f};
inline constexpr std::array<int32_t, 8> kCapacityChoices = {2000,  5000,   10000,  20000,
                                                            50000, 100000, 200000, 500000};
inline constexpr std::array<int32_t, 7> kTraceBackChoices = {4, 7, 10, 15, 20, 30, 50};

struct OptionsTexts {
  std::string cancel;          // Row::Abort
  std::string timeDisplay;     // Row::TimeDisplay, the switch
  std::string traceBackLabel;  // Row::TraceBack
  std::string capacityLabel;   // Row::DataStorageSize
  std::string zoomLabel;       // Row::ZoomFactor
};

class OptionsModel {
 public:
  // `capacity` is the ring's current number of slots.
  OptionsModel(const AppSettings& settings, int32_t capacity, Language lang);

  static OptionsTexts texts(const Catalogue& catalogue);

  void toggleTime() { showTime_ = !showTime_; }
  bool showTime() const { return showTime_; }

  // Spin positions run from 0 to positionCount() - 1; setPosition clamps into that range.
  static int positionCount(OptionsChoice choice);
  int position(OptionsChoice choice) const { return position_[static_cast<int>(choice)]; }
  void setPosition(OptionsChoice choice, int position);
  // The read-only field: "%3.1f" zoom (decimal separator of the language), "%6d" storage size,
  // "%2d" trace back.
  std::string fieldText(OptionsChoice choice) const;

  float zoom() const { return kZoomChoices[position(OptionsChoice::Zoom)]; }
  int32_t capacity() const { return kCapacityChoices[position(OptionsChoice::Capacity)]; }
  int32_t traceBack() const { return kTraceBackChoices[position(OptionsChoice::TraceBack)]; }

 private:
  bool showTime_;
  Language lang_;
  std::array<int, 3> position_{};
};

enum class OptionsResult {
  Applied,      // settings taken; the ring kept its contents
  RingRenewed,  // a new storage size: the ring was allocated anew and is empty
  RingFailed,   // not even the fallback ring could be allocated: the program must end (exit 1)
};

// OK: showTime, zoomFactor, the storage size (a different size renews and empties the ring,
// falling back to 2000 slots), traceBackPercent; then msg::Redraw is posted to the
// big-text pane. The chart view's own steps (vertical scroll to 0, full redraw) are the caller's.
OptionsResult applyOptions(const OptionsModel& model, AppSettings& settings, SampleRing& ring,
                           platform::MessageBus& bus);

}  // namespace vq
