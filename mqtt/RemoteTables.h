#pragma once
// A watched station in the program's tables: its meters and graphs from its meta text, and its
// samples and series markers in the ring, as the live measurement would leave them, so that the
// chart, the big-text pane and the display windows show them unchanged.
//
// Threads: the user-interface thread (the tables are its).

#include "core/SampleLineText.h"
#include "core/Tables.h"
#include "mqtt/Stations.h"

namespace vq::mqtt {

// The ports' meter types and the graphs' definitions, colours and unit texts of `meta`; every
// port and graph the station does not name is cleared. The ring is left alone.
void applyStationMeta(const StationMeta& meta, Tables& tables);

// A sample or series marker of the station, as the ring's newest entry.
void appendRemoteEntry(const SampleRecord& entry, Tables& tables);

// A sample's port values as a recording's M line holds them: the value as received, and the
// meter's unit letter where the base unit names one ("\u03A9" is 'O', "Hz" is 'X', as a
// frame has them), else the unit text itself.
LineValues recordedValues(const RemoteEntry& entry);

}  // namespace vq::mqtt
