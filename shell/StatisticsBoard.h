#pragma once
// What the statistics panel shows: per graph count, minimum, maximum, mean, standard deviation
// and last value, over the run since Start or Restart (a running update per sample), or over the
// entries the chart shows (from the ring's block summaries). It hears the session as an
// observer; the panel asks it for a table when it refreshes.
//
// Threads: user-interface thread only.

#include <cstdint>
#include <string>

#include "acquisition/SampleObserver.h"
#include "core/RunningStats.h"
#include "core/Tables.h"
#include "platform/Language.h"

namespace vq {

class StatisticsBoard final : public SampleObserver {
 public:
  enum class Scope { Run, Shown };

  void onSample(const Tables& tables, const SampleRecord& sample) override;
  void onSeriesMarker(const Tables& tables, int32_t intervalMs) override;
  void onMeasurementChanged(const Tables& tables, bool running, int32_t updateRateMs) override;

  // Reset: the run's figures start again from the next sample.
  void reset() { run_ = GraphStats{}; }
  const GraphStats& run() const { return run_; }
  // The ring's entries from slot `first` up to the slot before `end` (the chart's first drawn
  // slot and its next one), in time order.
  GraphStats shown(const Tables& tables, int32_t first, int32_t end);

  std::string table(Scope scope, const Tables& tables, int32_t first, int32_t end, Language lang);

 private:
  void noteAppended(const Tables& tables);

  GraphStats run_{};
  RingStatistics ring_;
  bool running_ = false;
  // The ring as the last append left it: anything else (a playback screen, a new allocation)
  // changed slots that no append told of.
  int32_t position_ = -1, count_ = -1;
};

}  // namespace vq
