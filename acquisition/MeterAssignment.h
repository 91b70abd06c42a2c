#pragma once
// ComMeter: the meter assignment (menu "Com - Meter" and Start's "modify comport"). Shows
// ComMeterDialog; on OK stores each port's meter type and count range, and creates a graph of its
// own for every assigned port that no active graph uses (lowest free slot, lowest unused colour),
// then applies the 4000-count adjustment. Unassigning a port deletes no graph.
//
// Threads: user-interface thread only. The context's references must outlive the call.

#include <array>

#include "acquisition/AcquisitionDialogs.h"
#include "core/Catalogue.h"
#include "core/SessionEvents.h"
#include "core/Tables.h"
#include "platform/PortPaths.h"

namespace vq {

struct MeterAssignmentContext {
  Tables& tables;
  const Catalogue& catalogue;
  AcquisitionDialogs& dialogs;
  SessionEvents& events;                 // the chart is drawn again after a change
  platform::PortPaths* paths = nullptr;  // shown and edited in the dialog when given
};

// The menu command's enabling.
bool comMeterEnabled(bool measurementRunning, bool detectionRunning, bool playbackActive);

// Runs the dialog and the flow. Returns true when the user left the dialog with OK.
bool comMeter(const MeterAssignmentContext& ctx);

// Stores a meter type on its port with the type's count range, which the decoders use for the
// logic levels (a port left without a meter keeps its range).
void assignMeterType(PortRecord& port, int meterType);

// The flow after OK with the chosen types (MeterType codes; anything outside 0..5 counts as 0).
// Returns the number of graphs created.
int applyMeterTypes(Tables& tables, SessionEvents& events,
                    const std::array<int, kPortCount>& types);

}  // namespace vq
