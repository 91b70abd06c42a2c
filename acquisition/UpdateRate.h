#pragma once
// The update rate: the eight rate commands of the menu "Updaterate", their check marks and
// enabling, the status text of pane 1, setUpdateRate (applies a period to a running measurement:
// restarts the poll timer, polls at once, writes the recording's U line and starts a new series
// in the ring) and the poll timer's start for Start.
//
// Ownership: the main frame owns one; the context's references must outlive it.
// Threads: user-interface thread only.

#include <array>
#include <cstdint>
#include <string>

#include "acquisition/MeasurementContext.h"

namespace vq {

struct RateRow {
  int32_t ms;
  int commandId;
  const char* germanMenu;
  const char* englishMenu;
  const char* statusSuffix;  // shown after Row::UpdateRate ("Updaterate ")
};

inline constexpr std::array<RateRow, 8> kRateRows = {{
    {250, 32773, "Maximale Geschwindigkeit", "Maximum Speed", ": max      "},
    {500, 32774, "0,5 sec", "0,5 sec", ": 0,5 sec  "},
    {1000, 32775, "1 sec", "1 sec", ": 1,0 sec  "},
    {2000, 32776, "2 sec", "2 sec", ": 2,0 sec  "},
    {5000, 32777, "5 sec", "5 sec", ": 5,0 sec  "},
    {10000, 32778, "10 sec", "10 sec", ": 10,0 sec  "},
    {20000, 32779, "20 sec", "20 sec", ": 20,0 sec  "},
    {60000, 32780, "60 sec", "60 sec", ": 60,0 sec  "},
}};

// The row of a period or of a command id; null when there is none.
const RateRow* rateRow(int32_t ms);
const RateRow* rateRowOfCommand(int commandId);

// Pane 1 after a rate command: Row::UpdateRate and the period's suffix; "" for a period without a
// row.
std::string rateStatusText(const Catalogue& catalogue, int32_t ms);

class UpdateRate {
 public:
  explicit UpdateRate(const MeasurementContext& ctx) : ctx_(ctx) {}

  // The rate command for period `ms` (one of kRateRows).
  void command(int32_t ms);
  // Check mark and enabling of the command for period `ms`.
  bool checked(int32_t ms) const { return ms == ctx_.updateRateMs; }
  bool enabled(int32_t ms) const { return !checked(ms) && !ctx_.playing(); }

  // Does nothing unless a measurement runs.
  void setUpdateRate(int32_t ms);
  // Start's timer start with the current period (published to the workers first). False when
  // the timer cannot be started.
  bool startPollTimer();

 private:
  bool restartPollTimer(int32_t ms);

  const MeasurementContext& ctx_;
};

}  // namespace vq
